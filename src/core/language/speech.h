// SPDX-License-Identifier: MIT
// Mandarin speech: text read aloud by espeak-ng's library (libespeak-ng) with its Mandarin voice
// "cmn", which reads the Chinese characters themselves (not a romanisation). Speech is made as
// 16-bit mono samples handed out piece by piece, so that a player can start before the end and
// a long text can be stopped at any piece. espeak-ng keeps one state for the whole process: one
// text is spoken at a time (a second caller waits), from any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace lexivo {

class MandarinSpeech
{
public:
    enum class Status
    {
        Ready,
        NoSynthesizer, // espeak-ng's data cannot be found or read
        NoVoice        // espeak-ng has no Mandarin voice
    };

    /// Sets espeak-ng up at the first call; later calls give the first answer.
    static Status Prepare();
    /// Samples a second of the speech made (22050 with espeak-ng's voices); 0 when not Ready.
    static int SampleRate();

    /// Takes a piece of speech; false stops the speech.
    using SampleSink = std::function<bool(const int16_t *samples, size_t count)>;
    /// Speaks the text (UTF-8), giving the samples to sink as they are made. Ready when the text
    /// was spoken or sink stopped it.
    static Status Speak(std::string_view utf8, const SampleSink &sink);
};

/// A RIFF WAVE file of 16-bit mono samples.
std::string WaveFile(const std::vector<int16_t> &samples, int sampleRate);

} // namespace lexivo
