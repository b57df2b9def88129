/*
 * Compresses a whole text in one zlib call, on a stream that belongs to the calling thread and so
 * needs no lock.
 */
#include "report/Deflate.h"

#include "platform/Exception.h"

#include <zlib.h>

namespace rpt {

namespace {

class ZStream {
public:
    ZStream()
    {
        if (deflateInit(&z_, Z_DEFAULT_COMPRESSION) != Z_OK)
            throw plat::Exception("Error al generar el PDF: memoria insuficiente");
    }
    ~ZStream() { deflateEnd(&z_); }
    // A copy would release the same zlib state twice.
    ZStream(const ZStream&) = delete;
    ZStream& operator=(const ZStream&) = delete;

    std::string Deflate(std::string_view raw)
    {
        // deflateBound gives the worst-case size, so a single Z_FINISH call has room to complete.
        std::string out(deflateBound(&z_, static_cast<uLong>(raw.size())), '\0');
        z_.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(raw.data()));
        z_.avail_in = static_cast<uInt>(raw.size());
        z_.next_out = reinterpret_cast<Bytef*>(out.data());
        z_.avail_out = static_cast<uInt>(out.size());
        const int status = deflate(&z_, Z_FINISH);
        out.resize(out.size() - z_.avail_out);
        // Reset before the status is tested, so the stream is ready for the next call even when
        // this one raises.
        deflateReset(&z_);
        if (status != Z_STREAM_END)
            throw plat::Exception("Error al generar el PDF: memoria insuficiente");
        return out;
    }

private:
    z_stream z_{};
};

}  // namespace

std::string Deflate(std::string_view raw)
{
    thread_local ZStream stream;
    return stream.Deflate(raw);
}

}  // namespace rpt
