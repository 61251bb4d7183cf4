// Picture files made byte by byte for the tests: a PNG encoder (stored deflate blocks) and a
// GIF89a writer for small animations.
#pragma once
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace jc::test {

using Bytes = std::vector<uint8_t>;

inline uint32_t Crc32(const uint8_t* data, size_t size, uint32_t crc = 0) {
    crc = ~crc;
    for (size_t i = 0; i < size; ++i) {
        crc ^= data[i];
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

inline void PutBig32(Bytes& out, uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(v >> shift));
}

inline void PngChunk(Bytes& out, const char type[4], const Bytes& body) {
    PutBig32(out, static_cast<uint32_t>(body.size()));
    Bytes typed(type, type + 4);
    typed.insert(typed.end(), body.begin(), body.end());
    out.insert(out.end(), typed.begin(), typed.end());
    PutBig32(out, Crc32(typed.data(), typed.size()));
}

// A width x height RGBA PNG (8 bits a channel, not premultiplied); argb holds one ARGB value a
// pixel, row by row.
inline Bytes MakePng(int width, int height, const std::vector<uint32_t>& argb) {
    Bytes raw;
    for (int y = 0; y < height; ++y) {
        raw.push_back(0);  // filter: none
        for (int x = 0; x < width; ++x) {
            const uint32_t c = argb[static_cast<size_t>(y * width + x)];
            raw.push_back(static_cast<uint8_t>(c >> 16));
            raw.push_back(static_cast<uint8_t>(c >> 8));
            raw.push_back(static_cast<uint8_t>(c));
            raw.push_back(static_cast<uint8_t>(c >> 24));
        }
    }
    Bytes z = {0x78, 0x01};
    size_t pos = 0;
    do {
        const size_t n = std::min<size_t>(65535, raw.size() - pos);
        const bool last = pos + n == raw.size();
        z.push_back(last ? 1 : 0);
        z.push_back(static_cast<uint8_t>(n));
        z.push_back(static_cast<uint8_t>(n >> 8));
        z.push_back(static_cast<uint8_t>(~n));
        z.push_back(static_cast<uint8_t>(~n >> 8));
        z.insert(z.end(), raw.begin() + static_cast<long>(pos), raw.begin() + static_cast<long>(pos + n));
        pos += n;
    } while (pos < raw.size());
    uint32_t a = 1, b = 0;
    for (uint8_t v : raw) {
        a = (a + v) % 65521;
        b = (b + a) % 65521;
    }
    PutBig32(z, (b << 16) | a);

    Bytes png = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    Bytes header;
    PutBig32(header, static_cast<uint32_t>(width));
    PutBig32(header, static_cast<uint32_t>(height));
    header.insert(header.end(), {8, 6, 0, 0, 0});  // 8 bits, RGBA, deflate, no filter set, no interlace
    PngChunk(png, "IHDR", header);
    PngChunk(png, "IDAT", z);
    PngChunk(png, "IEND", {});
    return png;
}

// A looping GIF89a animation of width x height frames over a four-colour palette (RGB
// values); frames[i] holds palette indices row by row, delays[i] its delay in hundredths of
// a second. Each pixel code is preceded by a clear code, so every code is 3 bits wide.
inline Bytes MakeGif(int width, int height, const uint32_t palette[4], const std::vector<Bytes>& frames,
                     const std::vector<int>& delays) {
    Bytes gif = {'G', 'I', 'F', '8', '9', 'a'};
    auto put16 = [&gif](int v) {
        gif.push_back(static_cast<uint8_t>(v));
        gif.push_back(static_cast<uint8_t>(v >> 8));
    };
    put16(width);
    put16(height);
    gif.insert(gif.end(), {0xF1, 0, 0});  // global colour table of 4 entries
    for (int i = 0; i < 4; ++i)
        gif.insert(gif.end(), {static_cast<uint8_t>(palette[i] >> 16), static_cast<uint8_t>(palette[i] >> 8),
                               static_cast<uint8_t>(palette[i])});
    const char loop[] = "NETSCAPE2.0";
    gif.insert(gif.end(), {0x21, 0xFF, 11});
    gif.insert(gif.end(), loop, loop + 11);
    gif.insert(gif.end(), {3, 1, 0, 0, 0});  // loop for ever
    for (size_t f = 0; f < frames.size(); ++f) {
        gif.insert(gif.end(), {0x21, 0xF9, 4, 0x04});  // graphic control: dispose "do not dispose"
        put16(delays[f]);
        gif.insert(gif.end(), {0, 0});
        gif.push_back(0x2C);
        put16(0);
        put16(0);
        put16(width);
        put16(height);
        gif.push_back(0);  // no local table, not interlaced
        gif.push_back(2);  // minimum code size: clear = 4, end = 5
        Bytes data;
        uint32_t bits = 0;
        int count = 0;
        auto emit = [&](uint32_t code) {
            bits |= code << count;
            count += 3;
            while (count >= 8) {
                data.push_back(static_cast<uint8_t>(bits));
                bits >>= 8;
                count -= 8;
            }
        };
        for (uint8_t index : frames[f]) {
            emit(4);
            emit(index);
        }
        emit(5);
        if (count > 0) data.push_back(static_cast<uint8_t>(bits));
        for (size_t pos = 0; pos < data.size(); pos += 255) {
            const size_t n = std::min<size_t>(255, data.size() - pos);
            gif.push_back(static_cast<uint8_t>(n));
            gif.insert(gif.end(), data.begin() + static_cast<long>(pos),
                       data.begin() + static_cast<long>(pos + n));
        }
        gif.push_back(0);
    }
    gif.push_back(0x3B);
    return gif;
}

}  // namespace jc::test
