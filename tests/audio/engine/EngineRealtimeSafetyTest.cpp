// The audio callback path must neither allocate nor lock. This test counts,
// on the rendering thread only, every operator new / delete and every
// pthread_mutex_lock while a few hundred blocks are rendered with MIDI, patch
// changes and jobs in flight. Sanitizer builds bring their own allocator and
// lock interceptors, so the counters are compiled only without them.

#include "audio/engine/EngineAudioSource.h"

#include "support/EnginePresetTrees.h"

#include <gtest/gtest.h>

#include <mutex>
#include <string>

#if defined(__has_feature)
    #if __has_feature(thread_sanitizer) || __has_feature(address_sanitizer)
        // Clang reports sanitizers through __has_feature. The test is nested because a
        // preprocessor without that operator could not parse the call, even behind a defined() on
        // the same line.
        #define LUMO2_SANITIZED 1
    #endif
#endif
#if defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__)
    #define LUMO2_SANITIZED 1
#endif

#ifndef LUMO2_SANITIZED
    #include <dlfcn.h>
    #include <pthread.h>

    #include <cstdlib>
    #include <new>

namespace
{
// Each thread has its own copy, so work on the main thread leaves the renderer's counts alone.
thread_local bool watching = false;
thread_local long allocations = 0;
thread_local long locks = 0;
using LockFunction = int (*) (pthread_mutex_t*);
LockFunction realLock = nullptr;
} // namespace

// Replaces the global operator for the whole test program. A request for 0 bytes becomes 1,
// because malloc (0) may return null, which would be taken here for a failure.
void* operator new (std::size_t n)
{
    if (watching)
        ++allocations;
    if (void* p = std::malloc (n != 0 ? n : 1))
        return p;
    throw std::bad_alloc();
}
void* operator new[] (std::size_t n)
{
    if (watching)
        ++allocations;
    if (void* p = std::malloc (n != 0 ? n : 1))
        return p;
    throw std::bad_alloc();
}
void* operator new (std::size_t n, const std::nothrow_t&) noexcept
{
    if (watching)
        ++allocations;
    return std::malloc (n != 0 ? n : 1);
}
void* operator new[] (std::size_t n, const std::nothrow_t&) noexcept
{
    if (watching)
        ++allocations;
    return std::malloc (n != 0 ? n : 1);
}
namespace
{
// Counts a delete in the same counter as a new, so freeing during a block fails the test as well.
// Deleting null does no work and is left out.
void release (void* p) noexcept
{
    if (watching && p != nullptr)
        ++allocations;
    std::free (p);
}
} // namespace

void operator delete (void* p) noexcept
{
    release (p);
}
void operator delete[] (void* p) noexcept
{
    release (p);
}
void operator delete (void* p, std::size_t) noexcept
{
    release (p);
}
void operator delete[] (void* p, std::size_t) noexcept
{
    release (p);
}

// Stands in front of the C library's function, so std::mutex::lock ends up here too. RTLD_NEXT
// finds the next definition after this one; a plain call by name would recurse.
extern "C" int pthread_mutex_lock (pthread_mutex_t* m)
{
    if (realLock == nullptr)
        realLock = (LockFunction) dlsym (RTLD_NEXT, "pthread_mutex_lock");
    if (watching)
        ++locks;
    return realLock (m);
}

TEST (EngineRealtimeSafetyTest, RenderingAllocatesNothingAndTakesNoLock)
{
    using namespace EnginePresetTrees;
    auto source = std::make_unique<EngineAudioSource>();
    for (int p = 0; p < 3; ++p)
        source->readPatchValueTree (p, synthPreset (EnginePatchDefaults::defaultLeadPatch), {});
    source->readPatchValueTree (3, kitPreset (EnginePatchDefaults::defaultKitPatch), {});
    juce::AudioBuffer<float> buffer (2, 512);
    std::thread renderer (
        [&]
        {
            { // the counters see what they are meant to see
                std::mutex m;
                watching = true;
                // 200 characters are more than a string keeps inside itself, so object and text
                // are allocated separately. The delete runs after watching is off and isn't
                // counted.
                auto* text = new std::string (200, 'x');
                m.lock();
                m.unlock();
                watching = false;
                delete text;
                EXPECT_GE (allocations, 1);
                EXPECT_EQ (locks, 1);
                allocations = locks = 0;
            }
            source->prepareToPlay (512, 48000.0);
            const uint8_t notes[][3] = { { 0x90, 60, 100 }, { 0x91, 64, 90 }, { 0x92, 36, 100 }, { 0x99, 36, 120 },
                                         { 0x99, 42, 100 }, { 0xE0, 0, 80 },  { 0xB0, 1, 64 } };
            long allocationsSeen = 0, locksSeen = 0;
            for (int block = 0; block < 300; ++block)
            {
                if (block % 20 == 0)
                {
                    // The first argument runs 0, 1, 2, 3, 0, 1, 2. Posting happens with watching
                    // off, so only what the callback does with the messages is counted.
                    for (int i = 0; i < 7; ++i)
                        source->postMidiMessage (i % 4, notes[i], 3);
                    const uint8_t level = (uint8_t) (100 + block % 50);
                    source->writePatchBytes (4, MixerParam::reverbLevel, &level, 1);
                    source->addJob ([&source] { source->engine.tempo = 121.0f; });
                }
                watching = true;
                // Every third call asks for 512 frames and the others for 37, so both long and
                // short, uneven requests are covered.
                source->getNextAudioBlock (juce::AudioSourceChannelInfo (&buffer, 0, block % 3 == 0 ? 512 : 37));
                watching = false;
                allocationsSeen += allocations;
                locksSeen += locks;
                allocations = locks = 0;
            }
            EXPECT_EQ (allocationsSeen, 0);
            EXPECT_EQ (locksSeen, 0);
        });
    renderer.join();
    EXPECT_EQ (source->engine.tempo, 121.0f);
    // The last block, 299, had 37 frames and the last full one was 297, so this range holds
    // samples of both. A signal here shows that the zero counts don't come from an idle engine.
    EXPECT_GT (buffer.getMagnitude (0, 512), 0.0f);
}
#endif
