#include "check/check_main.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#ifndef _WIN32
#include <fcntl.h>
#include <unistd.h>
#endif

namespace check {
namespace {

using scenarios::ScenarioRecord;

constexpr std::string_view kProgram = "dashboard_refresh_check";

// What a GoogleTest option's value is read as.
enum class OptionKind {
  kYesNo,   // "--gtest_NAME" alone, or with any value: GoogleTest reads all but 0, f and F as yes
  kNumber,  // a 32-bit integer
  kText,    // any text, empty included
};

struct HarnessOption {
  std::string_view name;  // without its "--gtest_" prefix
  OptionKind kind;
};

// The options of GoogleTest 1.12. It streams results only where it can open a socket, and knows
// the option only there.
constexpr HarnessOption kHarnessOptions[] = {
    {"also_run_disabled_tests", OptionKind::kYesNo},
    {"break_on_failure", OptionKind::kYesNo},
    {"brief", OptionKind::kYesNo},
    {"catch_exceptions", OptionKind::kYesNo},
    {"color", OptionKind::kText},
    {"death_test_style", OptionKind::kText},
    {"death_test_use_fork", OptionKind::kYesNo},
    {"fail_fast", OptionKind::kYesNo},
    {"filter", OptionKind::kText},
    {"flagfile", OptionKind::kText},
    {"internal_run_death_test", OptionKind::kText},
    {"list_tests", OptionKind::kYesNo},
    {"output", OptionKind::kText},
    {"print_time", OptionKind::kYesNo},
    {"print_utf8", OptionKind::kYesNo},
    {"random_seed", OptionKind::kNumber},
    {"recreate_environments_when_repeating", OptionKind::kYesNo},
    {"repeat", OptionKind::kNumber},
    {"shuffle", OptionKind::kYesNo},
    {"stack_trace_depth", OptionKind::kNumber},
#if GTEST_CAN_STREAM_RESULTS_
    {"stream_result_to", OptionKind::kText},
#endif
    {"throw_on_failure", OptionKind::kYesNo},
};

constexpr std::string_view kOptionPrefix = "--gtest_";

// The option that `argument` names exactly ("--gtest_NAME" or "--gtest_NAME=..."), or nothing.
const HarnessOption* named_option(std::string_view argument) {
  if (!argument.starts_with(kOptionPrefix)) return nullptr;
  argument.remove_prefix(kOptionPrefix.size());
  const std::string_view name = argument.substr(0, argument.find('='));
  const auto* const option =
      std::find_if(std::begin(kHarnessOptions), std::end(kHarnessOptions),
                   [&](const HarnessOption& known) { return known.name == name; });
  return option == std::end(kHarnessOptions) ? nullptr : option;
}

// The value in `argument` after its option's name and '=', or nothing when it has none.
std::optional<std::string_view> option_value(std::string_view argument,
                                             const HarnessOption& option) {
  const std::size_t name_end = kOptionPrefix.size() + option.name.size();
  if (argument.size() == name_end) return std::nullopt;
  return argument.substr(name_end + 1);
}

// True for the values of a yes-or-no option that mean to a reader what they mean to GoogleTest:
// 0 and 1, and false, true, f, t, yes and y in any case. GoogleTest reads every other value as
// yes, "no", "off" and an empty value among them.
bool is_plain_yes_or_no(std::string_view value) {
  std::string lower(value);
  std::transform(lower.begin(), lower.end(), lower.begin(), [](char c) {
    return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  });
  constexpr std::string_view kPlain[] = {"0", "1", "false", "true", "f", "t", "yes", "y"};
  return std::find(std::begin(kPlain), std::end(kPlain), lower) != std::end(kPlain);
}

// Why `argument` is refused before GoogleTest reads it: a yes-or-no option with a value whose
// meaning GoogleTest would turn around or make up ("--gtest_list_tests=no" lists the tests), or
// that only happens to mean what it seems to ("=00" is no, as "=0" is).
std::optional<std::string> refused_value(std::string_view argument) {
  const HarnessOption* const option = named_option(argument);
  if (option == nullptr || option->kind != OptionKind::kYesNo) return std::nullopt;
  const std::optional<std::string_view> value = option_value(argument, *option);
  if (!value || is_plain_yes_or_no(*value)) return std::nullopt;
  // GoogleTest reads a value that starts with 0, f or F as no, and every other one as yes.
  const bool read_as_no =
      value->starts_with('0') || value->starts_with('f') || value->starts_with('F');
  return "bad value in '" + std::string(argument) +
         "': a yes-or-no option takes 0 or 1 (also false or true), and GoogleTest would read '" +
         std::string(*value) + "' as " + (read_as_no ? "no" : "yes");
}

// True when GoogleTest 1.12 reads `value` as a 32-bit integer: as strtol reads it in base 10
// (leading white space and a sign allowed, an empty value read as 0), to its end, within range.
// `value` ends where its string does, so strtol stops at the string's end.
bool gtest_reads_number(std::string_view value) {
  char* end = nullptr;
  errno = 0;
  const long number = std::strtol(value.data(), &end, 10);
  if (end != value.data() + value.size()) return false;
  return number != LONG_MAX && number != LONG_MIN && number >= INT32_MIN && number <= INT32_MAX;
}

// True when GoogleTest surely takes `argument` as its option, whose value it then sets, whatever
// it was: a yes-or-no option with a plain value or none, a text option with a value, a number
// option with a value that GoogleTest reads as a 32-bit integer. Others are left for GoogleTest to
// judge; GoogleTest leaves each of them in the command line, which costs it nothing.
bool surely_taken(std::string_view argument, const HarnessOption& option) {
  const std::optional<std::string_view> value = option_value(argument, option);
  switch (option.kind) {
    case OptionKind::kYesNo:
      return !value || is_plain_yes_or_no(*value);
    case OptionKind::kText:
      return value.has_value();
    case OptionKind::kNumber:
      return value && gtest_reads_number(*value);
  }
  return false;
}

// Why GoogleTest left `argument` unread: GoogleTest removes every option it accepts from the
// command line, so whatever it leaves is a mistake unless this program reads it.
std::string why_left_unread(std::string_view argument) {
  std::string_view rest = argument;
  bool exact_prefix = false;
  for (const std::string_view dashes : {"--", "-", "/"}) {
    if (!rest.starts_with(dashes)) continue;
    rest.remove_prefix(dashes.size());
    if (rest.starts_with("gtest_") || rest.starts_with("gtest-")) {
      exact_prefix = dashes == "--" && rest.starts_with("gtest_");
      rest.remove_prefix(std::string_view("gtest_").size());
      const std::string_view name = rest.substr(0, rest.find('='));
      const bool known =
          std::any_of(std::begin(kHarnessOptions), std::end(kHarnessOptions),
                      [&](const HarnessOption& option) { return option.name == name; });
      if (!exact_prefix || !known) return "unknown option '" + std::string(argument) + "'";
      if (name.size() == rest.size()) return "option '" + std::string(argument) + "' needs a value";
      return "bad value in '" + std::string(argument) + "'";
    }
    break;
  }
  return "unexpected argument '" + std::string(argument) + "'";
}

// `text` with each control character written as an escape (\r, \n, \t, or \xHH), so that a
// message that echoes what a user gave stays one line.
std::string escaped(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '\r') {
      out += "\\r";
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\t') {
      out += "\\t";
    } else if (byte < 0x20 || byte == 0x7f) {
      constexpr std::string_view kHex = "0123456789abcdef";
      out += "\\x";
      out += kHex[byte >> 4U];
      out += kHex[byte & 0xfU];
    } else {
      out += c;
    }
  }
  return out;
}

int fail(std::string_view reason) {
  std::cerr << kProgram << ": " << escaped(reason) << '\n';
  return 1;
}

constexpr std::string_view kFlagFileOption = "--gtest_flagfile=";

// What a flag file holds: its non-empty lines, in order, or why they cannot be used.
struct FlagFileLines {
  std::vector<std::string> lines;
  std::optional<std::string> problem;
};

// Reads the flag file at `path` as GoogleTest does (one option per '\n'-separated line, empty
// lines skipped), or says why it cannot: a folder, a file that cannot be opened or read, or bytes
// that are not text (a NUL byte, which would silently cut its line short). Nothing when there is
// no such file, which GoogleTest itself reports as a fatal error.
std::optional<FlagFileLines> read_flag_file(const std::string& path) {
  std::error_code error;
  const std::filesystem::file_status status = std::filesystem::status(path, error);
  if (status.type() == std::filesystem::file_type::not_found) return std::nullopt;
  const std::string cannot_read = "cannot read the flag file '" + path + "': ";
  if (std::filesystem::is_directory(status))
    return FlagFileLines{{}, cannot_read + "it is a folder"};

  errno = 0;
  const std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"),
                                                             &std::fclose);
  if (!file) return FlagFileLines{{}, cannot_read + std::generic_category().message(errno)};
  // Read straight into the text, sized for the whole file where its size is known: a flag file of
  // one line of megabytes is copied no more often than GoogleTest copies it.
  std::string text;
  const std::uintmax_t size = std::filesystem::is_regular_file(status)
                                  ? std::filesystem::file_size(path, error)
                                  : static_cast<std::uintmax_t>(-1);
  if (!error && size < text.max_size()) text.reserve(static_cast<std::size_t>(size) + 1);
  constexpr std::size_t kChunk = 65536;
  while (true) {
    const std::size_t before = text.size();
    text.resize(before + kChunk);
    const std::size_t count = std::fread(text.data() + before, 1, kChunk, file.get());
    text.resize(before + count);
    // Stops at the first NUL byte, so that a device that never ends (/dev/zero) ends the run.
    if (const std::size_t nul = std::string_view(text).find('\0', before);
        nul != std::string_view::npos) {
      const auto line =
          std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(nul), '\n') + 1;
      return FlagFileLines{{}, cannot_read + "line " + std::to_string(line) + " holds a NUL byte"};
    }
    if (count < kChunk) break;
  }
  if (std::ferror(file.get()) != 0) {
    return FlagFileLines{{}, cannot_read + std::generic_category().message(errno)};
  }

  FlagFileLines flag_file;
  // A line that ends with CR LF, as an editor on Windows writes it: GoogleTest on Windows opens the
  // file as text, which drops the CR; elsewhere it keeps the CR as part of the line
  // ("--gtest_print_time=0\r" is then read as no, as the plain line would be, but
  // "--gtest_shuffle\r" as an unknown option), so the file is refused there, with the reason.
  const auto carriage_return = [&](std::string_view line, [[maybe_unused]] std::size_t number) {
    if (!line.ends_with('\r')) return false;
#ifndef _WIN32
    flag_file.problem = cannot_read + "line " + std::to_string(number) +
                        " ends with CR LF (a Windows line end), which GoogleTest would read as "
                        "part of the line; save the file with LF line ends";
#endif
    return true;
  };
  const std::size_t first_end = text.find('\n');
  if (first_end == std::string::npos || first_end + 1 == text.size()) {
    // One line: it is the text, without a copy.
    text.resize(std::min(first_end, text.size()));
    if (first_end != std::string::npos && carriage_return(text, 1)) text.pop_back();
    if (flag_file.problem) return FlagFileLines{{}, std::move(flag_file.problem)};
    if (!text.empty()) flag_file.lines.push_back(std::move(text));
    return flag_file;
  }
  std::string_view rest = text;
  for (std::size_t number = 1; !rest.empty(); ++number) {
    const std::size_t end = std::min(rest.find('\n'), rest.size());
    std::string_view line = rest.substr(0, end);
    if (end < rest.size() && carriage_return(line, number)) line.remove_suffix(1);
    if (flag_file.problem) return FlagFileLines{{}, std::move(flag_file.problem)};
    if (!line.empty()) flag_file.lines.emplace_back(line);
    rest.remove_prefix(std::min(end + 1, rest.size()));
  }
  return flag_file;
}

// A command line that owns its arguments, with each "--gtest_flagfile=PATH" replaced by the lines
// of that file. GoogleTest reads a flag file's lines as options in that place, but turns a line it
// does not know into a request for its help, so that the run passes having run nothing; read as
// arguments, such a line is left unread and named like the same mistake typed on the command line.
//
// Flag files do not nest: GoogleTest takes a "--gtest_flagfile=" line inside a flag file for an
// unknown option, so such a line is a mistake of its own here, and the file it names is not read.
// A yes-or-no option with a value other than a plain one ("--gtest_list_tests=no") is refused
// too. A flag file that cannot be used, and such a line or argument, each stand in the command line
// as an empty argument that GoogleTest leaves alone, so that of several mistakes the first one
// given is the one reported. A flag file that does not exist is left to GoogleTest, which stops
// the run.
//
// GoogleTest takes its options out of the command line one at a time, moving every argument after
// each one: a flag file of many lines would cost time in the square of its length. Since a later
// setting of an option replaces an earlier one, an argument that GoogleTest surely takes is handed
// to it only where no later argument sets the same option; every other argument is handed over as
// given, in its place, for GoogleTest to judge.
class CommandLine {
 public:
  CommandLine(int argc, char** argv) {
    const std::span<char*> given(argv, static_cast<std::size_t>(argc));
    for (std::size_t i = 0; i < given.size(); ++i) {
      const std::string_view argument = given[i];
      if (i == 0 || !argument.starts_with(kFlagFileOption)) {
        add(std::string(argument), i == 0);
        continue;
      }
      const std::string path(argument.substr(kFlagFileOption.size()));
      std::optional<FlagFileLines> flag_file = read_flag_file(path);
      if (!flag_file) {
        add(std::string(argument), true);
      } else if (flag_file->problem) {
        arguments_.push_back({std::string(), std::move(flag_file->problem)});
      } else {
        for (std::string& line : flag_file->lines) {
          if (line.starts_with(kFlagFileOption)) {
            std::string mistake = "the flag file '" + path + "' names a flag file ('";
            mistake += line;
            mistake += "'); flag files do not nest";
            arguments_.push_back({std::string(), std::move(mistake)});
          } else {
            add(std::move(line), false);
          }
        }
      }
    }

    // From the last argument back: the first setting seen of each option is the one that counts.
    std::array<bool, std::size(kHarnessOptions)> set_later{};
    for (std::size_t i = arguments_.size(); i-- > 0;) {
      Argument& argument = arguments_[i];
      const HarnessOption* const option = argument.mistake ? nullptr : argument.option;
      if (option == nullptr || !surely_taken(argument.text, *option)) continue;
      const auto index = static_cast<std::size_t>(option - std::begin(kHarnessOptions));
      argument.replaced = set_later[index];
      set_later[index] = true;
    }
    for (Argument& argument : arguments_) {
      if (argument.replaced) continue;
      if (argument.option != nullptr && argument.option->name == "filter" && !argument.mistake &&
          surely_taken(argument.text, *argument.option)) {
        filter_ = *option_value(argument.text, *argument.option);
        continue;
      }
      pointers_.push_back(argument.text.data());
    }
    count_ = static_cast<int>(pointers_.size());
    pointers_.push_back(nullptr);
  }

  // The filter that the last setting of --gtest_filter gives, if any. It is not among argv()'s,
  // and is set before GoogleTest reads them: GoogleTest reads the filter only when the run starts,
  // but keeps a copy of every argument, made through a string stream, which for a filter of
  // megabytes costs more than all the rest of the run.
  std::optional<std::string_view> filter() const { return filter_; }

  // The count and the arguments, for GoogleTest to take its options out of.
  int* argc() { return &count_; }
  char** argv() { return pointers_.data(); }

  // Why `argument`, one of argv()'s, cannot be used, where that was known before GoogleTest read
  // the command line: it stands for a flag file that cannot be used, for a line of one that names
  // a flag file, or for a refused value.
  std::optional<std::string_view> known_mistake(const char* argument) const {
    for (const Argument& own : arguments_) {
      if (own.text.data() == argument) return own.mistake;
    }
    return std::nullopt;
  }

 private:
  struct Argument {
    std::string text;
    std::optional<std::string> mistake;
    const HarnessOption* option = nullptr;  // the option it names, if any
    bool replaced = false;                  // a later argument surely sets the same option
  };

  // Adds `text` as an argument; as the program's name, or as an argument that names a flag file
  // that does not exist, it is handed to GoogleTest as it is.
  void add(std::string text, bool as_given) {
    if (!as_given) {
      if (std::optional<std::string> refused = refused_value(text)) {
        arguments_.push_back({std::string(), std::move(refused)});
        return;
      }
    }
    const HarnessOption* const option = as_given ? nullptr : named_option(text);
    arguments_.push_back({std::move(text), std::nullopt, option});
  }

  std::vector<Argument> arguments_;
  std::vector<char*> pointers_;
  std::optional<std::string_view> filter_;
  int count_ = 0;
};

// True when `name` matches the glob `pattern`, where '*' stands for any run of characters and '?'
// for any one.
bool matches_glob(std::string_view name, std::string_view pattern) {
  std::size_t n = 0;
  std::size_t p = 0;
  std::optional<std::size_t> star;  // the last '*' seen in the pattern
  std::size_t star_n = 0;           // where in `name` that '*' matches up to, so far
  while (n < name.size()) {
    if (p < pattern.size() && (pattern[p] == '?' || pattern[p] == name[n])) {
      ++p;
      ++n;
    } else if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      star_n = n;
    } else if (star) {
      p = *star + 1;
      n = ++star_n;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

// True when `name` matches one of the ':'-separated patterns.
bool matches_any(std::string_view name, std::string_view patterns) {
  while (true) {
    const std::size_t end = patterns.find(':');
    if (matches_glob(name, patterns.substr(0, end))) return true;
    if (end == std::string_view::npos) return false;
    patterns.remove_prefix(end + 1);
  }
}

// True when GoogleTest's `filter` selects the full test name `name` in some shard: it matches the
// patterns before the first '-' (all names when nothing comes before it) and none after it.
bool filter_selects(std::string_view filter, std::string_view name) {
  const std::size_t dash = filter.find('-');
  if (dash == std::string_view::npos) return matches_any(name, filter);
  const std::string_view positive = filter.substr(0, dash);
  return (positive.empty() || matches_any(name, positive)) &&
         !matches_any(name, filter.substr(dash + 1));
}

// Where GoogleTest writes the report that `output` (its "--gtest_output" value) asks for, or
// nothing when it writes none. Relative paths start from `working_folder`; a path that ends in a
// separator is a folder, where the report is named after `program` and numbered past any file that
// is already there.
std::optional<std::filesystem::path> report_path(std::string_view output,
                                                 const std::filesystem::path& working_folder,
                                                 std::string_view program_name) {
  const std::size_t colon = output.find(':');
  const std::string_view format = output.substr(0, colon);
  if (format != "xml" && format != "json") return std::nullopt;
  const std::string extension = "." + std::string(format);
  const std::string folder = working_folder.string();
  if (colon == std::string_view::npos) return folder + "/test_detail" + extension;

  const std::string_view name = output.substr(colon + 1);
  const std::filesystem::path given{std::string(name)};
  std::string path = given.is_absolute() ? std::string(name) : folder + "/" + std::string(name);
#ifdef _WIN32
  const bool folder_given = path.ends_with('/') || path.ends_with('\\');
#else
  const bool folder_given = path.ends_with('/');
#endif
  if (!folder_given) return path;

  std::string program(program_name);
#ifdef _WIN32
  // GoogleTest names a Windows program's report without the program's ".exe", in any case.
  constexpr std::string_view kExe = ".exe";
  if (program.size() >= kExe.size() &&
      std::equal(kExe.begin(), kExe.end(), program.end() - kExe.size(),
                 [](char a, char b) { return a == std::tolower(static_cast<unsigned char>(b)); })) {
    program.resize(program.size() - kExe.size());
  }
#endif
  path.append(program);
  std::filesystem::path report = path + extension;
  // A name that cannot be looked at (a symlink loop on the way, say) is taken as free: can_write
  // then finds that it cannot be written.
  std::error_code error;
  for (int number = 1; std::filesystem::exists(report, error); ++number) {
    report = path;
    report += "_" + std::to_string(number) + extension;
  }
  return report;
}

// A file descriptor that is closed when it goes; -1 holds none.
class HeldFile {
 public:
  HeldFile() = default;
  HeldFile(const HeldFile&) = delete;
  HeldFile& operator=(const HeldFile&) = delete;
  ~HeldFile() {
#ifndef _WIN32
    if (fd_ >= 0) (void)::close(fd_);
#endif
  }
  void hold(int fd) { fd_ = fd; }

 private:
  int fd_ = -1;
};

// Why `report` cannot be written, as GoogleTest writes it (its folders are made if missing), or
// nothing when it can: an empty reason where the file cannot be opened. Leaves an existing file as
// it was and no new file behind. A FIFO is opened without waiting for a reader, which fails where
// no program reads it (GoogleTest would wait for one, after the last scenario, for ever); it is
// then held open in `held` until the run ends, so that its reader does not see its end before
// GoogleTest has written the report.
std::optional<std::string> why_not_writable(const std::filesystem::path& report,
                                            [[maybe_unused]] HeldFile& held) {
  std::error_code error;
  if (report.has_parent_path()) std::filesystem::create_directories(report.parent_path(), error);
  if (error) return "";
#ifndef _WIN32
  if (std::filesystem::is_fifo(std::filesystem::status(report, error))) {
    // NOLINTNEXTLINE(cppcoreguidelines-pro-type-vararg,hicpp-vararg): open(2) is variadic
    const int fifo = ::open(report.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (fifo < 0) return ": it is a FIFO that no program reads";
    held.hold(fifo);
    return std::nullopt;
  }
#endif
  const bool existed = std::filesystem::exists(report, error);
  {
    const std::ofstream probe(report, std::ios::app);
    if (!probe) return "";
  }
  if (!existed) std::filesystem::remove(report, error);
  return std::nullopt;
}

}  // namespace

int run_check(int argc, char** argv, std::span<const ScenarioRecord> records,
              std::string_view version) {
  // GoogleTest takes the folder that report paths start from at the first registration, as it
  // does for a plain program's TEST()s, which register before main.
  scenarios::register_with_harness(records);
  // Where the working folder cannot be told (it was removed), relative report paths start from
  // ".", as GoogleTest's own do then.
  std::error_code error;
  std::filesystem::path working_folder = std::filesystem::current_path(error);
  if (error) working_folder = ".";

  CommandLine command_line(argc, argv);
  if (const std::optional<std::string_view> filter = command_line.filter()) {
    GTEST_FLAG_SET(filter, std::string(*filter));
  }
  testing::InitGoogleTest(command_line.argc(), command_line.argv());

  bool help = false;
  bool show_version = false;
  const std::span<char*> arguments(command_line.argv(),
                                   static_cast<std::size_t>(*command_line.argc()));
  for (const std::string_view argument : arguments.subspan(arguments.empty() ? 0 : 1)) {
    if (argument == "--help") {
      help = true;  // GoogleTest has printed its help and will run nothing
    } else if (argument == "--version") {
      show_version = true;
    } else if (const auto mistake = command_line.known_mistake(argument.data())) {
      return fail(*mistake);
    } else {
      return fail(why_left_unread(argument) + "; --help lists the options");
    }
  }
  if (help) {
    std::cout << "\nThis program's own option:\n"
                 "  --version\n"
                 "      Print the program's name and version, and run nothing.\n";
    return 0;
  }
  if (show_version) {
    std::cout << kProgram << ' ' << version << '\n';
    return 0;
  }

  const std::string program =
      arguments.empty() ? std::string() : std::filesystem::path(arguments[0]).filename().string();
  HeldFile held_report;
  if (const auto report = report_path(GTEST_FLAG_GET(output), working_folder, program)) {
    if (const std::optional<std::string> why = why_not_writable(*report, held_report)) {
      return fail("cannot write the report to '" + report->string() + "'" + *why);
    }
  }

  const int status = RUN_ALL_TESTS();
  if (status != 0) return status;
  // Selected in any shard: a shard that receives none of the selected scenarios has passed, as
  // GoogleTest's own does.
  const std::string filter = GTEST_FLAG_GET(filter);
  const bool selected = std::any_of(records.begin(), records.end(), [&](const ScenarioRecord& r) {
    return filter_selects(filter, std::string(scenarios::kSuiteName) + "." + r.name);
  });
  if (!selected) return fail("no scenario was selected (the filter is '" + filter + "')");
  if (!GTEST_FLAG_GET(list_tests) && GTEST_FLAG_GET(repeat) == 0) {
    return fail("no scenario ran (the repeat count is 0)");
  }
  return status;
}

}  // namespace check
