// The diagram in docs/refresh_session.dot draws exactly the session's list of transitions.
#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <tuple>

#include "session/refresh_session.h"
#include "session/refresh_session_diagram.h"

namespace {

using Edge = std::tuple<std::string, std::string, std::string>;  // from, move, to

// The diagram's edges, each a line `FROM -> TO [label="MOVE"];`. A line with an arrow in any other
// form is an edge this test cannot read, and fails it.
std::multiset<Edge> diagram_edges(const std::string& source, std::string& unread) {
  static const std::regex kEdge(R"re(^\s*(\w+)\s*->\s*(\w+)\s*\[label="([^"]*)"\];\s*$)re");
  std::multiset<Edge> edges;
  std::istringstream lines(source);
  for (std::string line; std::getline(lines, line);) {
    if (line.find("->") == std::string::npos || line.find("//") != std::string::npos) continue;
    std::smatch match;
    if (std::regex_match(line, match, kEdge)) {
      edges.emplace(match[1], match[3], match[2]);
    } else {
      unread += line + '\n';
    }
  }
  return edges;
}

TEST(RefreshSessionDiagramTest, TheDiagramDrawsEveryTransitionOfTheSessionAndNoOther) {
  std::string unread;
  const std::multiset<Edge> drawn = diagram_edges(kRefreshSessionDiagram, unread);
  EXPECT_EQ(unread, "") << "edges in a form this test does not read";
  std::multiset<Edge> listed;
  for (const session::CardTransition& transition : session::kCardTransitions) {
    listed.emplace(std::string(dashboard::to_string(transition.from)),
                   std::string(session::to_string(transition.move)),
                   std::string(dashboard::to_string(transition.to)));
  }
  EXPECT_EQ(drawn, listed);
}

}  // namespace
