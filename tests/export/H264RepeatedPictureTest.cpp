#include "export/H264RepeatedPicture.h"

#include <gtest/gtest.h>

extern "C"
{
#include <libavcodec/avcodec.h>
#include <libavutil/opt.h>
}

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace
{
using Bytes = std::vector<uint8_t>;

struct CodecDeleter
{
    void operator() (AVCodecContext* c) const { avcodec_free_context (&c); }
};
struct FrameDeleter
{
    void operator() (AVFrame* f) const { av_frame_free (&f); }
};
struct PacketDeleter
{
    void operator() (AVPacket* p) const { av_packet_free (&p); }
};
using Codec = std::unique_ptr<AVCodecContext, CodecDeleter>;
using Frame = std::unique_ptr<AVFrame, FrameDeleter>;
using Packet = std::unique_ptr<AVPacket, PacketDeleter>;

constexpr int width = 100; // not whole macroblocks: the stream is cropped
constexpr int height = 70;

/** An H.264 encoder with its parameter sets in its header, as a movie opens it. */
Codec openEncoder (const char* x264Params)
{
    const auto* codec = avcodec_find_encoder (AV_CODEC_ID_H264);
    if (codec == nullptr)
        return nullptr;
    Codec c (avcodec_alloc_context3 (codec));
    c->width = width;
    c->height = height;
    c->pix_fmt = AV_PIX_FMT_YUV420P;
    c->time_base = { 1, 30 };
    c->framerate = { 30, 1 };
    c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    av_opt_set (c->priv_data, "preset", "ultrafast", 0);
    av_opt_set (c->priv_data, "x264-params", x264Params, 0);
    if (avcodec_open2 (c.get(), codec, nullptr) < 0)
        return nullptr;
    return c;
}

Bytes header (const AVCodecContext& c)
{
    return Bytes (c.extradata, c.extradata + c.extradata_size);
}

/** A picture with detail in every plane, so that a wrong copy shows. */
Frame testPicture()
{
    Frame f (av_frame_alloc());
    f->format = AV_PIX_FMT_YUV420P;
    f->width = width;
    f->height = height;
    av_frame_get_buffer (f.get(), 0);
    for (int plane = 0; plane < 3; ++plane)
    {
        const int w = plane == 0 ? width : width / 2;
        const int h = plane == 0 ? height : height / 2;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                f->data[plane][y * f->linesize[plane] + x] = (uint8_t) ((x * 7 + y * 13 + plane * 50) ^ (x * y));
    }
    return f;
}

/** The encoder's one packet for the picture (Annex B). */
Bytes encodeOnce (AVCodecContext& c)
{
    const auto picture = testPicture();
    picture->pts = 0;
    Bytes coded;
    if (avcodec_send_frame (&c, picture.get()) < 0 || avcodec_send_frame (&c, nullptr) < 0)
        return coded;
    Packet p (av_packet_alloc());
    while (avcodec_receive_packet (&c, p.get()) == 0)
    {
        coded.insert (coded.end(), p->data, p->data + p->size);
        av_packet_unref (p.get());
    }
    return coded;
}

/** The planes of a decoded picture, row by row without padding. */
Bytes planes (const AVFrame& f)
{
    Bytes b;
    for (int plane = 0; plane < 3; ++plane)
    {
        const int w = plane == 0 ? f.width : (f.width + 1) / 2;
        const int h = plane == 0 ? f.height : (f.height + 1) / 2;
        for (int y = 0; y < h; ++y)
            b.insert (b.end(), f.data[plane] + y * f.linesize[plane], f.data[plane] + y * f.linesize[plane] + w);
    }
    return b;
}

/** Decodes the access units in order with every error fatal; the pictures
    that came out, or fewer when the decoder refused one. */
std::vector<Bytes> decodeStrictly (const Bytes& parameterSets, const std::vector<Bytes>& units)
{
    std::vector<Bytes> pictures;
    Codec d (avcodec_alloc_context3 (avcodec_find_decoder (AV_CODEC_ID_H264)));
    d->extradata = (uint8_t*) av_mallocz (parameterSets.size() + AV_INPUT_BUFFER_PADDING_SIZE);
    std::memcpy (d->extradata, parameterSets.data(), parameterSets.size());
    d->extradata_size = (int) parameterSets.size();
    d->err_recognition = AV_EF_EXPLODE | AV_EF_BITSTREAM | AV_EF_BUFFER | AV_EF_CRCCHECK | AV_EF_COMPLIANT;
    d->thread_count = 1;
    if (avcodec_open2 (d.get(), nullptr, nullptr) < 0)
        return pictures;
    Packet p (av_packet_alloc());
    Frame f (av_frame_alloc());
    auto drain = [&]
    {
        while (avcodec_receive_frame (d.get(), f.get()) == 0)
        {
            if (f->decode_error_flags == 0 && (f->flags & AV_FRAME_FLAG_CORRUPT) == 0)
                pictures.push_back (planes (*f));
            av_frame_unref (f.get());
        }
    };
    for (size_t i = 0; i < units.size(); ++i)
    {
        av_new_packet (p.get(), (int) units[i].size());
        std::memcpy (p->data, units[i].data(), units[i].size());
        p->pts = p->dts = (int64_t) i;
        if (avcodec_send_packet (d.get(), p.get()) < 0)
            return pictures;
        av_packet_unref (p.get());
        drain();
    }
    avcodec_send_packet (d.get(), nullptr);
    drain();
    return pictures;
}
} // namespace

TEST (H264RepeatedPictureTest, TakesOnlyStreamsWhoseRepeatsItCanCode)
{
    const struct
    {
        const char* params;
        bool taken;
    } cases[] = {
        { "cabac=0:bframes=0:ref=1:weightp=0", true },
        { "cabac=0:bframes=0:ref=3:weightp=0", true },         // more references allowed: the slice names one
        { "cabac=1:bframes=0:ref=1:weightp=0", false },        // arithmetic coding
        { "cabac=0:bframes=2:ref=1:weightp=0", false },        // picture order counted in the slice
        { "cabac=0:bframes=0:ref=1:weightp=1", false },        // weighted prediction
        { "cabac=0:bframes=0:ref=1:weightp=0:cqm=jvt", true }, // scaling lists: skipped blocks have nothing to scale
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.params);
        const auto encoder = openEncoder (c.params);
        ASSERT_NE (encoder, nullptr);
        H264RepeatedPicture repeats;
        EXPECT_EQ (repeats.readParameterSets (encoder->extradata, (size_t) encoder->extradata_size), c.taken);
        if (c.taken)
        {
            EXPECT_EQ (repeats.getNumMacroblocks(), 7 * 5);
        }
    }

    // Parameter sets cut short, or one of the two missing, are refused.
    const auto encoder = openEncoder (cases[0].params);
    ASSERT_NE (encoder, nullptr);
    const auto sets = header (*encoder);
    H264RepeatedPicture repeats;
    for (size_t cut : { (size_t) 0, (size_t) 6, sets.size() / 2, sets.size() - 4 })
    {
        SCOPED_TRACE (cut);
        EXPECT_FALSE (repeats.readParameterSets (sets.data(), cut));
    }
}

TEST (H264RepeatedPictureTest, RepeatsDecodeToTheKeyPictureAcrossFrameNumberWrapsAndNewGroups)
{
    for (const char* params : { "cabac=0:bframes=0:ref=1:weightp=0", "cabac=0:bframes=0:ref=3:weightp=0",
                                "cabac=0:bframes=0:ref=1:weightp=0:cqm=jvt" })
    {
        SCOPED_TRACE (params);
        const auto encoder = openEncoder (params);
        ASSERT_NE (encoder, nullptr);
        const auto sets = header (*encoder);
        H264RepeatedPicture repeats;
        ASSERT_TRUE (repeats.readParameterSets (sets.data(), sets.size()));
        const auto key = encodeOnce (*encoder);
        ASSERT_FALSE (key.empty());

        // Two groups of 45 pictures: frame_num counts to 44, wrapping at 16
        // (this encoder's smallest range) twice; the key picture starts the
        // second group unchanged.
        constexpr int group = 45;
        std::vector<Bytes> units;
        for (int i = 0; i < 2 * group; ++i)
            units.push_back (i % group == 0 ? key : repeats.code (i % group));

        const auto pictures = decodeStrictly (sets, units);
        ASSERT_EQ (pictures.size(), units.size());
        for (size_t i = 1; i < pictures.size(); ++i)
            ASSERT_EQ (pictures[i], pictures[0]) << "picture " << i;
    }
}
