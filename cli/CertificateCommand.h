#pragma once
// "nmqolba certificado": the capacity certificate of one contract and
// period, kept by the server under a new number and written as a PDF;
// "nmqolba verificar": what the certificate of a number certified. Both log
// in as "nmqolba report" does (CliSession.h).
//
// Every failure raises a plat::Exception with its Spanish message (main
// prints it and exits 1); the PDF appears only when complete.

#include <CLI/CLI.hpp>

namespace cli {

void AddCertificateCommands(CLI::App& app);

}  // namespace cli
