#pragma once
// The command line in Spanish: the parser's own messages are English, so
// its errors are reworded here (the option names they carry are kept),
// and the validators give their Spanish text themselves.
//
// Exit codes of nmqolba: 0 done (and --help), 1 the run failed (login,
// criteria, server, file), 2 the command line is wrong.

#include <CLI/CLI.hpp>

#include <string>

namespace cli {

constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;

// Spanish labels, groups and help flag for `app` and its sub-commands;
// call once they are all added.
void UseSpanishUsage(CLI::App& app);

// The text printed for a parse error, ending in a line break.
std::string UsageMessage(const CLI::App* app, const CLI::Error& error);

// An integer option between `min` and `max`: "debe ser un número entre min y max".
CLI::Validator NumberBetween(long long min, long long max);

// One of the given words: "debe ser N o P", "debe ser D, R, X o json".
CLI::Validator OneOf(std::vector<std::string> words);

}  // namespace cli
