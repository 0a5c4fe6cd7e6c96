// DASHBOARD_REFRESH_ABI_NAMESPACE: the inline namespace inside `dashboard` that holds every type
// and function of the dashboard library, so that a program whose std::string differs from the
// library's fails to link instead of running and misreading every card.
//
// libstdc++ has two std::string layouts, chosen per translation unit by _GLIBCXX_USE_CXX11_ABI. A
// card holds strings. The card operations are inline, so a program compiles them with its own
// layout; but a program built with the other layout than the library must not meet the library's
// compiled code (a card's text form, and whatever else the library compiles), which would read
// the program's cards and strings as the wrong type. The namespace's name says the layout and is
// part of every mangled name, so such a program gets "undefined reference to
// dashboard::v1_cow_string::..." when it links. Other standard libraries have one layout and get a
// plain name. The v1 goes with the library's SOVERSION: a release that changes the layout of a
// card or a view state bumps both.
//
// A header of the library opens it as
//   namespace dashboard {
//   inline namespace DASHBOARD_REFRESH_ABI_NAMESPACE {
// and source code names its types as dashboard::CardViewState, never with the inner name.
#ifndef DASHBOARD_ABI_NAMESPACE_H_
#define DASHBOARD_ABI_NAMESPACE_H_

#include <version>  // defines __GLIBCXX__ and _GLIBCXX_USE_CXX11_ABI under libstdc++

#if defined(__GLIBCXX__) && _GLIBCXX_USE_CXX11_ABI
#define DASHBOARD_REFRESH_ABI_NAMESPACE v1_cxx11_string
#elif defined(__GLIBCXX__)
#define DASHBOARD_REFRESH_ABI_NAMESPACE v1_cow_string
#else
#define DASHBOARD_REFRESH_ABI_NAMESPACE v1
#endif

#endif  // DASHBOARD_ABI_NAMESPACE_H_
