// SPDX-License-Identifier: MIT
// Gzip'ed bytes for the tests of dictzip'ed files (a dictzip file is a gzip file) and of
// decompression bombs, made with zlib.
#pragma once

#include <algorithm>
#include <string>
#include <string_view>
#include <zlib.h>

namespace lexivo::test {

inline std::string Gzip(std::string_view bytes)
{
    z_stream stream{};
    deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    std::string out(deflateBound(&stream, bytes.size()) + 64, '\0');
    stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(bytes.data()));
    stream.avail_in = static_cast<uInt>(bytes.size());
    stream.next_out = reinterpret_cast<Bytef *>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    deflate(&stream, Z_FINISH);
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return out;
}

/// Gzip'ed head followed by zeros zero bytes, deflated piece by piece: about a thousandth of what
/// it inflates to, the most deflate packs (a decompression bomb).
inline std::string GzipBomb(std::string_view head, size_t zeros)
{
    static const std::string kZeros(size_t{1} << 20, '\0');
    z_stream stream{};
    deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    std::string out;
    char buffer[65536];
    auto feed = [&](std::string_view bytes, int flush) {
        stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(bytes.data()));
        stream.avail_in = static_cast<uInt>(bytes.size());
        do {
            stream.next_out = reinterpret_cast<Bytef *>(buffer);
            stream.avail_out = sizeof buffer;
            deflate(&stream, flush);
            out.append(buffer, sizeof buffer - stream.avail_out);
        } while (stream.avail_out == 0);
    };
    feed(head, Z_NO_FLUSH);
    for (; zeros > 0; zeros -= std::min(zeros, kZeros.size())) {
        feed(std::string_view(kZeros).substr(0, std::min(zeros, kZeros.size())), Z_NO_FLUSH);
    }
    feed({}, Z_FINISH);
    deflateEnd(&stream);
    return out;
}

} // namespace lexivo::test
