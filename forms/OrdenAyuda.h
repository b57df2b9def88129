#pragma once
// The program a help link starts, as an argument vector: the command line
// comes from the database, so it is split here (double quotes group, a
// backslash escapes a quote) and never reaches a shell. Only two kinds
// start:
//   xdg-open TARGET [...]   TARGET an http(s) address, an absolute page or
//                           one relative to `carpetas` (the first that has
//                           it); xdg-open takes one argument, so the rest
//                           (the record's condition) is dropped
//   /absolute/program ARGS  a program file that exists and may be run
// Anything else raises plat::Exception with a Spanish message naming it.

#include <string>
#include <vector>

class OrdenAyuda {
public:
    static std::vector<std::string> Argumentos(const std::string& lineaComando,
                                               const std::vector<std::string>& carpetas);

    // The words of a command line, quotes removed.
    static std::vector<std::string> Partir(const std::string& lineaComando);
};
