#pragma once

// The objects of one PDF written one after another into a file, so that a
// long report never waits in memory for the end: an object is numbered
// when it is reserved (a page's parent, the shared resources, written
// last) and written once; the cross-reference table and the trailer close
// the file. Only each object's offset stays in memory. Failing to write
// raises plat::EInOutError "No se puede escribir el archivo <target>:
// <reason>" (through the target file, which also owns the temporary).

#include "report/TargetFile.h"

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace rpt {

class PdfFile {
public:
    // Writes into target's temporary, from its start.
    explicit PdfFile(const TargetFile& target);

    int Reserve();
    // "<number> 0 obj" body "endobj"; the number must be reserved and not yet written.
    void Object(int number, std::string_view body);
    // A stream object: the dictionary's entries (without << >>, no /Length) and the data as they go in the file.
    void Stream(int number, std::string_view entries, std::string_view data);
    // The cross-reference table and the trailer; the file is then complete and closed.
    void Close(int catalog, int info);

private:
    void Write(std::string_view bytes);
    void Start(int number);

    const TargetFile& target_;
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file_;
    std::vector<char> buffer_;
    std::uint64_t written_ = 0;
    std::vector<std::uint64_t> offsets_;  // by number - 1; 0 while reserved
};

}  // namespace rpt
