#include "export/StillPictureMovieWriter.h"

#include "export/H264RepeatedPicture.h"

#include <cmath>
#include <cstring>
#include <vector>

extern "C"
{
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libavutil/samplefmt.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

namespace
{
/** A key picture every ten seconds keeps the movie seekable. */
constexpr int keyFrameSeconds = 10;

juce::String describe (int code)
{
    char text[AV_ERROR_MAX_STRING_SIZE] {};
    av_strerror (code, text, sizeof (text));
    return text;
}

/** Everything one movie needs, released in the right order whatever happens. */
struct Movie
{
    AVFormatContext* format = nullptr;
    AVCodecContext* video = nullptr;
    AVCodecContext* audio = nullptr;
    AVStream* videoStream = nullptr;
    AVStream* audioStream = nullptr;
    AVFrame* picture = nullptr;
    AVFrame* sound = nullptr;
    AVPacket* packet = nullptr;
    AVPacket* keyPicture = nullptr;
    SwrContext* resampler = nullptr;
    H264RepeatedPicture repeats;
    bool repeatsCoded = false;
    bool fileOpen = false;
    juce::String error;

    ~Movie()
    {
        swr_free (&resampler);
        av_packet_free (&keyPicture);
        av_packet_free (&packet);
        av_frame_free (&sound);
        av_frame_free (&picture);
        avcodec_free_context (&audio);
        avcodec_free_context (&video);
        if (format != nullptr)
        {
            if (fileOpen)
                avio_closep (&format->pb);
            avformat_free_context (format);
        }
    }

    bool fail (const juce::String& what, int code = 0)
    {
        error = code != 0 ? what + ": " + describe (code) : what;
        return false;
    }

    bool openVideo (int width, int height, int fps)
    {
        const auto* codec = avcodec_find_encoder (AV_CODEC_ID_H264);
        if (codec == nullptr)
            return fail ("no H.264 encoder");
        videoStream = avformat_new_stream (format, nullptr);
        video = avcodec_alloc_context3 (codec);
        if (videoStream == nullptr || video == nullptr)
            return fail ("out of memory");
        video->width = width;
        video->height = height;
        video->pix_fmt = AV_PIX_FMT_YUV420P;
        video->time_base = { 1, fps };
        video->framerate = { fps, 1 };
        video->gop_size = keyFrameSeconds * fps;
        video->max_b_frames = 0;
        video->refs = 1;
        if ((format->oformat->flags & AVFMT_GLOBALHEADER) != 0)
            video->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        // One reference, no B pictures, no weighted prediction and variable
        // length coding: the form in which the repeats of the picture are
        // coded without the encoder (H264RepeatedPicture).
        av_opt_set (video->priv_data, "preset", "ultrafast", 0);
        av_opt_set (video->priv_data, "x264-params", "cabac=0:bframes=0:ref=1:weightp=0:scenecut=0", 0);
        if (const int rc = avcodec_open2 (video, codec, nullptr); rc < 0)
            return fail ("cannot open the H.264 encoder", rc);
        if (const int rc = avcodec_parameters_from_context (videoStream->codecpar, video); rc < 0)
            return fail ("cannot describe the video stream", rc);
        videoStream->time_base = video->time_base;
        videoStream->avg_frame_rate = { fps, 1 };
        return true;
    }

    bool openAudio (int sampleRate)
    {
        const auto* codec = avcodec_find_encoder (AV_CODEC_ID_AAC);
        if (codec == nullptr)
            return fail ("no AAC encoder");
        audioStream = avformat_new_stream (format, nullptr);
        audio = avcodec_alloc_context3 (codec);
        if (audioStream == nullptr || audio == nullptr)
            return fail ("out of memory");
        audio->sample_fmt = codec->sample_fmts != nullptr ? codec->sample_fmts[0] : AV_SAMPLE_FMT_FLTP;
        audio->sample_rate = sampleRate;
        av_channel_layout_default (&audio->ch_layout, 2);
        audio->bit_rate = 192000;
        // The encoder's fast scale-factor search: at this bit rate it stays at
        // least as close to the song as the default two-loop search, in about
        // half its time on rendered songs (the soundtrack is the slowest part
        // of the movie).
        if (audio->priv_data != nullptr)
            av_opt_set (audio->priv_data, "aac_coder", "fast", 0);
        audio->time_base = { 1, sampleRate };
        if ((format->oformat->flags & AVFMT_GLOBALHEADER) != 0)
            audio->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        if (const int rc = avcodec_open2 (audio, codec, nullptr); rc < 0)
            return fail ("cannot open the AAC encoder", rc);
        if (const int rc = avcodec_parameters_from_context (audioStream->codecpar, audio); rc < 0)
            return fail ("cannot describe the audio stream", rc);
        audioStream->time_base = audio->time_base;

        AVChannelLayout stereo {};
        av_channel_layout_default (&stereo, 2);
        const int rc = swr_alloc_set_opts2 (&resampler, &audio->ch_layout, audio->sample_fmt, sampleRate, &stereo,
                                            AV_SAMPLE_FMT_FLTP, sampleRate, 0, nullptr);
        if (rc < 0 || swr_init (resampler) < 0)
            return fail ("cannot convert the audio samples", rc);

        sound = av_frame_alloc();
        if (sound == nullptr)
            return fail ("out of memory");
        sound->format = audio->sample_fmt;
        sound->sample_rate = sampleRate;
        sound->nb_samples = audio->frame_size > 0 ? audio->frame_size : 1024;
        av_channel_layout_copy (&sound->ch_layout, &audio->ch_layout);
        if (const int r = av_frame_get_buffer (sound, 0); r < 0)
            return fail ("out of memory", r);
        left.assign ((size_t) sound->nb_samples, 0.0f);
        right.assign ((size_t) sound->nb_samples, 0.0f);
        return true;
    }

    bool convertPicture (const juce::Image& image)
    {
        picture = av_frame_alloc();
        if (picture == nullptr)
            return fail ("out of memory");
        picture->format = AV_PIX_FMT_YUV420P;
        picture->width = video->width;
        picture->height = video->height;
        if (const int rc = av_frame_get_buffer (picture, 0); rc < 0)
            return fail ("out of memory", rc);

        const auto argb = image.convertedToFormat (juce::Image::ARGB);
        const juce::Image::BitmapData pixels (argb, juce::Image::BitmapData::readOnly);
        // JUCE keeps ARGB pixels as native 32-bit words: B, G, R, A in memory here.
        auto* scaler = sws_getContext (argb.getWidth(), argb.getHeight(), AV_PIX_FMT_BGRA, video->width, video->height,
                                       AV_PIX_FMT_YUV420P, SWS_BICUBIC, nullptr, nullptr, nullptr);
        if (scaler == nullptr)
            return fail ("cannot convert the picture");
        const uint8_t* source[1] = { pixels.data };
        const int stride[1] = { pixels.lineStride };
        sws_scale (scaler, source, stride, 0, argb.getHeight(), picture->data, picture->linesize);
        sws_freeContext (scaler);
        return true;
    }

    /** Sends a frame (or nullptr to drain) and writes every packet that comes out. */
    bool encode (AVCodecContext* codec, AVStream* stream, const AVFrame* frame)
    {
        if (const int rc = avcodec_send_frame (codec, frame); rc < 0)
            return fail ("cannot encode", rc);
        for (;;)
        {
            const int rc = avcodec_receive_packet (codec, packet);
            if (rc == AVERROR (EAGAIN) || rc == AVERROR_EOF)
                return true;
            if (rc < 0)
                return fail ("cannot encode", rc);
            if (! writePacket (codec, stream))
                return false;
        }
    }

    /** Writes `packet`, time-stamped in the codec's time base. */
    bool writePacket (AVCodecContext* codec, AVStream* stream)
    {
        av_packet_rescale_ts (packet, codec->time_base, stream->time_base);
        packet->stream_index = stream->index;
        if (const int w = av_interleaved_write_frame (format, packet); w < 0)
            return fail ("cannot write the movie", w);
        return true;
    }

    /** When the encoder's stream has a form in which the repeats of the
        picture can be coded without it, encodes the picture once, as the key
        picture that starts every group; otherwise every frame will be
        encoded. */
    bool prepareRepeats()
    {
        if (video->extradata == nullptr ||
            ! repeats.readParameterSets (video->extradata, (size_t) video->extradata_size))
            return true;
        keyPicture = av_packet_alloc();
        if (keyPicture == nullptr)
            return fail ("out of memory");
        picture->pts = 0;
        if (const int rc = avcodec_send_frame (video, picture); rc < 0)
            return fail ("cannot encode", rc);
        if (const int rc = avcodec_send_frame (video, nullptr); rc < 0)
            return fail ("cannot encode", rc);
        int pictures = 0;
        for (;;)
        {
            const int rc = avcodec_receive_packet (video, packet);
            if (rc == AVERROR_EOF)
                break;
            if (rc < 0)
                return fail ("cannot encode", rc);
            ++pictures;
            av_packet_unref (keyPicture);
            av_packet_move_ref (keyPicture, packet);
        }
        if (pictures != 1 || (keyPicture->flags & AV_PKT_FLAG_KEY) == 0)
            return fail ("the encoder gave no key picture for the movie");
        repeatsCoded = true;
        return true;
    }

    /** Frame `index` of the movie: the key picture at the start of each group
        and its repeats after it, or the encoded picture. */
    bool writePicture (int index)
    {
        if (! repeatsCoded)
        {
            picture->pts = index;
            return encode (video, videoStream, picture);
        }
        const int inGroup = index % video->gop_size;
        if (inGroup == 0)
        {
            if (const int rc = av_packet_ref (packet, keyPicture); rc < 0)
                return fail ("out of memory", rc);
        }
        else
        {
            const auto coded = repeats.code (inGroup);
            if (const int rc = av_new_packet (packet, (int) coded.size()); rc < 0)
                return fail ("out of memory", rc);
            std::memcpy (packet->data, coded.data(), coded.size());
        }
        packet->pts = packet->dts = index;
        packet->duration = 1;
        return writePacket (video, videoStream);
    }

    /** Drains the encoders at the end of the movie. */
    bool finishStreams()
    {
        return (repeatsCoded || encode (video, videoStream, nullptr)) && encode (audio, audioStream, nullptr);
    }

    /** Encodes the next frame of sound from `position`, once the soundtrack
        has it; `more` is cleared when the sound has ended before it. */
    bool encodeSound (MovieSoundtrack& soundtrack, juce::int64& position, bool& more)
    {
        const int frameSize = sound->nb_samples;
        const auto length = soundtrack.waitForLength (position + frameSize);
        more = length > position;
        if (! more)
            return true;
        const int count = (int) std::min<juce::int64> (frameSize, length - position);
        soundtrack.read (position, count, left.data(), right.data());
        if (const int rc = av_frame_make_writable (sound); rc < 0)
            return fail ("out of memory", rc);
        const uint8_t* in[2] = { reinterpret_cast<const uint8_t*> (left.data()),
                                 reinterpret_cast<const uint8_t*> (right.data()) };
        const int converted = swr_convert (resampler, sound->data, frameSize, in, count);
        if (converted < 0)
            return fail ("cannot convert the audio samples", converted);
        // A short last frame is padded with silence unless the encoder takes it as it is.
        const bool shortFrameAllowed = (audio->codec->capabilities & AV_CODEC_CAP_SMALL_LAST_FRAME) != 0;
        if (converted < frameSize && ! shortFrameAllowed)
            av_samples_set_silence (sound->data, converted, frameSize - converted, 2, audio->sample_fmt);
        sound->nb_samples = shortFrameAllowed ? converted : frameSize;
        sound->pts = position;
        position += count;
        const bool ok = converted == 0 || encode (audio, audioStream, sound);
        sound->nb_samples = frameSize;
        return ok;
    }

    /** True when the movie has frame `index`: `fixedFrames` of them when
        that is not negative, else as many as the soundtrack's length needs,
        waiting only until the soundtrack is long enough to tell. */
    bool hasFrame (int index, int fixedFrames, int fps, juce::int64 sampleRate, MovieSoundtrack& soundtrack)
    {
        if (fixedFrames >= 0)
            return index < fixedFrames;
        // A sound longer than the frame's end, by a sample at least, needs the
        // frame whatever rounding the count of frames meets.
        const auto longer = (juce::int64) (index + 1) * sampleRate / fps + 1;
        const auto length = soundtrack.waitForLength (longer);
        return length >= longer || index < StillPictureMovieWriter::framesFor (length, (double) sampleRate, fps);
    }

    /** Staging for the soundtrack's samples of one frame of sound. */
    std::vector<float> left, right;
};


/** A soundtrack that is all there from the start. */
class WholeSoundtrack : public MovieSoundtrack
{
public:
    explicit WholeSoundtrack (const juce::AudioBuffer<float>& s) : samples (s) {}

    juce::int64 waitForLength (juce::int64) override { return samples.getNumSamples(); }

    void read (juce::int64 position, int count, float* left, float* right) override
    {
        std::memcpy (left, samples.getReadPointer (0, (int) position), sizeof (float) * (size_t) count);
        std::memcpy (right, samples.getReadPointer (1, (int) position), sizeof (float) * (size_t) count);
    }

private:
    const juce::AudioBuffer<float>& samples;
};

/** The movie of `fixedFrames` frames, or when that is negative of as many as
    the soundtrack's length needs. */
StillPictureMovieWriter::Result writeMovie (const juce::Image& image, int fixedFrames, int fps,
                                            MovieSoundtrack& soundtrack, double sampleRate, const juce::File& file,
                                            const std::function<bool()>& shouldStop, juce::String& error)
{
    using Result = StillPictureMovieWriter::Result;
    auto result = Result::failed;
    {
        Movie movie;
        const auto path = file.getFullPathName().toStdString();
        const auto rate = (juce::int64) sampleRate;
        auto body = [&]() -> Result
        {
            if (! image.isValid() || image.getWidth() % 2 != 0 || image.getHeight() % 2 != 0 ||
                (double) rate != sampleRate)
                return movie.fail ("the picture or the audio cannot be coded"), Result::failed;
            if (const int rc = avformat_alloc_output_context2 (&movie.format, nullptr, "mp4", path.c_str()); rc < 0)
                return movie.fail ("cannot make the movie", rc), Result::failed;
            movie.packet = av_packet_alloc();
            if (movie.packet == nullptr || ! movie.openVideo (image.getWidth(), image.getHeight(), fps) ||
                ! movie.openAudio ((int) sampleRate) || ! movie.convertPicture (image) || ! movie.prepareRepeats())
                return Result::failed;
            if (const int rc = avio_open (&movie.format->pb, path.c_str(), AVIO_FLAG_WRITE); rc < 0)
                return movie.fail ("cannot open " + file.getFullPathName(), rc), Result::failed;
            movie.fileOpen = true;
            if (const int rc = avformat_write_header (movie.format, nullptr); rc < 0)
                return movie.fail ("cannot write the movie header", rc), Result::failed;

            juce::int64 audioPosition = 0;
            bool moreSound = true;
            for (int i = 0; movie.hasFrame (i, fixedFrames, fps, rate, soundtrack); ++i)
            {
                if (shouldStop && shouldStop())
                    return Result::cancelled;
                // The sound up to the end of this frame goes first, keeping the two streams together.
                while (moreSound && audioPosition * fps < (juce::int64) (i + 1) * rate)
                    if (! movie.encodeSound (soundtrack, audioPosition, moreSound))
                        return Result::failed;
                if (! movie.writePicture (i))
                    return Result::failed;
            }
            while (moreSound)
                if (! movie.encodeSound (soundtrack, audioPosition, moreSound))
                    return Result::failed;
            if (! movie.finishStreams())
                return Result::failed;
            if (const int rc = av_write_trailer (movie.format); rc < 0)
                return movie.fail ("cannot finish the movie", rc), Result::failed;
            movie.fileOpen = false;
            if (const int rc = avio_closep (&movie.format->pb); rc < 0)
                return movie.fail ("cannot close the movie", rc), Result::failed;
            return Result::written;
        };
        result = body();
        error = movie.error;
    }
    if (result != Result::written)
        file.deleteFile();
    return result;
}
} // namespace

int StillPictureMovieWriter::framesFor (juce::int64 samples, double sampleRate, int fps)
{
    const double seconds = (double) samples / sampleRate;
    return (int) std::ceil (seconds / (1.0 / fps));
}

StillPictureMovieWriter::Result StillPictureMovieWriter::write (const juce::Image& image, int numFrames, int fps,
                                                                const juce::AudioBuffer<float>& samples,
                                                                double sampleRate, const juce::File& file,
                                                                const std::function<bool()>& shouldStop,
                                                                juce::String& error)
{
    if (samples.getNumChannels() < 2)
    {
        error = "the picture or the audio cannot be coded";
        file.deleteFile();
        return Result::failed;
    }
    WholeSoundtrack soundtrack (samples);
    return writeMovie (image, std::max (0, numFrames), fps, soundtrack, sampleRate, file, shouldStop, error);
}

StillPictureMovieWriter::Result StillPictureMovieWriter::write (const juce::Image& image, int fps,
                                                                MovieSoundtrack& soundtrack, double sampleRate,
                                                                const juce::File& file,
                                                                const std::function<bool()>& shouldStop,
                                                                juce::String& error)
{
    return writeMovie (image, -1, fps, soundtrack, sampleRate, file, shouldStop, error);
}
