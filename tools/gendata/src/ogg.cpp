/*
 * Encodes interleaved float samples as an Ogg Vorbis file in memory. Samples go in blocks to the
 * Vorbis analysis, which yields packets; the Ogg stream gathers these into pages, and the pages
 * are appended to the result. The three header packets must go in before any audio, and the end
 * must be signalled to the encoder so that it hands out its last packets.
 */
#include "gendata/ogg.hpp"

#include <vorbis/vorbisenc.h>

#include <algorithm>
#include <stdexcept>

namespace gendata {

namespace {

// The page only points into memory owned by the stream state, so its bytes are copied before the
// next call on that stream.
void append_page(Bytes& out, const ogg_page& page) {
    out.insert(out.end(), page.header, page.header + page.header_len);
    out.insert(out.end(), page.body, page.body + page.body_len);
}

}  // namespace

Bytes encode_ogg_vorbis(std::span<const float> interleaved, int channels, long rate) {
    if (channels < 1) throw std::runtime_error("ogg: no channels");
    vorbis_info vi;
    vorbis_info_init(&vi);
    if (vorbis_encode_init_vbr(&vi, channels, rate, 0.4f) != 0) {
        vorbis_info_clear(&vi);
        throw std::runtime_error("ogg: the encoder refuses these settings");
    }
    vorbis_comment vc;
    vorbis_comment_init(&vc);
    vorbis_dsp_state vd;
    vorbis_analysis_init(&vd, &vi);
    vorbis_block vb;
    vorbis_block_init(&vd, &vb);
    ogg_stream_state os;
    ogg_stream_init(&os, 1);  // a fixed serial number keeps the output reproducible

    Bytes out;
    ogg_page page;
    ogg_packet header, header_comm, header_code;
    vorbis_analysis_headerout(&vd, &vc, &header, &header_comm, &header_code);
    ogg_stream_packetin(&os, &header);
    ogg_stream_packetin(&os, &header_comm);
    // The flush that follows forces the headers out even if their page is not full, so that audio
    // starts on a fresh page as Vorbis requires.
    ogg_stream_packetin(&os, &header_code);
    while (ogg_stream_flush(&os, &page) != 0) append_page(out, page);

    // The division drops an incomplete last frame: 5 samples in 2 channels make 2 frames.
    const std::size_t frames = interleaved.size() / static_cast<std::size_t>(channels);
    const std::size_t block = 1024;
    std::size_t done = 0;
    bool eos = false;
    while (!eos) {
        // 2500 frames go in as 1024, 1024 and 452; the fourth pass gets 0 and signals the end.
        // Empty input does so on the first pass.
        std::size_t n = std::min(block, frames - done);
        if (n == 0) {
            vorbis_analysis_wrote(&vd, 0);  // end of stream
        } else {
            float** buffer = vorbis_analysis_buffer(&vd, static_cast<int>(n));
            for (std::size_t i = 0; i < n; ++i) {
                for (int c = 0; c < channels; ++c) {
                    // The encoder wants one array per channel. In stereo, frame 3 of channel 1
                    // comes from index 3 * 2 + 1 = 7.
                    buffer[c][i] = interleaved[(done + i) * static_cast<std::size_t>(channels) +
                                               static_cast<std::size_t>(c)];
                }
            }
            vorbis_analysis_wrote(&vd, static_cast<int>(n));
            done += n;
        }
        while (vorbis_analysis_blockout(&vd, &vb) == 1) {
            vorbis_analysis(&vb, nullptr);
            vorbis_bitrate_addblock(&vb);
            ogg_packet packet;
            while (vorbis_bitrate_flushpacket(&vd, &packet)) {
                ogg_stream_packetin(&os, &packet);
                while (!eos && ogg_stream_pageout(&os, &page) != 0) {
                    append_page(out, page);
                    if (ogg_page_eos(&page)) eos = true;
                }
            }
        }
        // After the end signal no more input can come, so what is left is flushed and the loop
        // ends even if no page carried the end mark.
        if (n == 0 && !eos) {
            while (ogg_stream_flush(&os, &page) != 0) {
                append_page(out, page);
                if (ogg_page_eos(&page)) eos = true;
            }
            eos = true;
        }
    }

    // Released in reverse order of setup, since the block refers to the analysis state and that
    // state to the info.
    ogg_stream_clear(&os);
    vorbis_block_clear(&vb);
    vorbis_dsp_clear(&vd);
    vorbis_comment_clear(&vc);
    vorbis_info_clear(&vi);
    return out;
}

}  // namespace gendata
