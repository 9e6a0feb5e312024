// Ogg Vorbis encoding through the reference encoder.
#include "tools/ogg_vorbis_writer.h"

#include <vorbis/vorbisenc.h>

#include <cstdlib>

namespace tools {
namespace {

// Encodes interleaved 16-bit samples to a complete Ogg Vorbis stream in memory. Three header
// packets go through the Ogg stream first, then the audio in chunks: samples to the analysis
// buffer, blocks to the bitrate engine, packets to the stream, pages to the output. Append copies
// a page at once, because its header and body point into storage that the stream reuses.
void Append(std::vector<uint8_t>& out, const ogg_page& page) {
    out.insert(out.end(), page.header, page.header + page.header_len);
    out.insert(out.end(), page.body, page.body + page.body_len);
}

}  // namespace

std::vector<uint8_t> EncodeOggVorbis(const std::vector<int16_t>& samples, uint32_t rate,
                                     uint16_t channels, float quality) {
    std::vector<uint8_t> out;
    if (channels < 1 || channels > 2 || rate == 0) return out;
    vorbis_info info;
    vorbis_info_init(&info);
    if (vorbis_encode_init_vbr(&info, channels, static_cast<long>(rate), quality) != 0) {
        vorbis_info_clear(&info);
        return out;
    }
    vorbis_comment comment;
    vorbis_comment_init(&comment);
    vorbis_comment_add_tag(&comment, "ENCODER", "kestrel-data");
    vorbis_dsp_state dsp;
    vorbis_block block;
    vorbis_analysis_init(&dsp, &info);
    vorbis_block_init(&dsp, &block);
    ogg_stream_state stream;
    ogg_stream_init(&stream, 0x4B53);  // a fixed serial: the same music gives the same bytes

    ogg_packet header, commentPacket, codebook;
    vorbis_analysis_headerout(&dsp, &comment, &header, &commentPacket, &codebook);
    ogg_stream_packetin(&stream, &header);
    ogg_stream_packetin(&stream, &commentPacket);
    ogg_stream_packetin(&stream, &codebook);
    // Flushing forces the headers out on pages of their own, so the audio starts on a fresh page
    // as the Vorbis mapping in Ogg requires.
    ogg_page page;
    while (ogg_stream_flush(&stream, &page) != 0) Append(out, page);

    // A trailing partial frame is dropped: 5 stereo samples give 2 frames.
    const size_t frames = samples.size() / channels;
    constexpr size_t CHUNK = 4096;
    bool ended = false;
    for (size_t done = 0; !ended;) {
        // 10000 frames go in as 4096, 4096 and 1808, then a pass with n = 0 signals the end.
        const size_t n = std::min(CHUNK, frames - done);
        if (n > 0) {
            float** buffer = vorbis_analysis_buffer(&dsp, static_cast<int>(n));
            for (size_t i = 0; i < n; ++i)
                for (uint16_t c = 0; c < channels; ++c)
                    buffer[c][i] = samples[(done + i) * channels + c] / 32768.0f;
        }
        vorbis_analysis_wrote(&dsp, static_cast<int>(n));  // 0 marks the end
        done += n;
        while (vorbis_analysis_blockout(&dsp, &block) == 1) {
            // No packet is taken here, since the bitrate engine hands the packets out below.
            vorbis_analysis(&block, nullptr);
            vorbis_bitrate_addblock(&block);
            ogg_packet packet;
            while (vorbis_bitrate_flushpacket(&dsp, &packet) == 1) {
                ogg_stream_packetin(&stream, &packet);
                while (ogg_stream_pageout(&stream, &page) != 0) {
                    Append(out, page);
                    if (ogg_page_eos(&page)) ended = true;
                }
            }
        }
        if (n == 0) ended = true;
    }
    while (ogg_stream_flush(&stream, &page) != 0) Append(out, page);
    // Cleared in reverse order of setup: the block refers to the dsp state and that to info, so
    // info goes last.
    ogg_stream_clear(&stream);
    vorbis_block_clear(&block);
    vorbis_dsp_clear(&dsp);
    vorbis_comment_clear(&comment);
    vorbis_info_clear(&info);
    return out;
}

}  // namespace tools
