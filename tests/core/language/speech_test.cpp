// SPDX-License-Identifier: MIT
// Mandarin speech through espeak-ng: Chinese text gives sound of about its length, a sink can
// stop it early, and the WAV file written around the samples.
#include "language/speech.h"

#include <cmath>
#include <cstring>
#include <gtest/gtest.h>

namespace lexivo {
namespace {

TEST(MandarinSpeech, SpeaksChineseAndStopsWhenAsked)
{
    // Every later call in this test relies on Prepare reporting Ready.
    ASSERT_EQ(MandarinSpeech::Prepare(), MandarinSpeech::Status::Ready) << "apt-get install espeak-ng-data";
    const int rate = MandarinSpeech::SampleRate();
    EXPECT_GT(rate, 8000);
    // Speaks the text, keeps every piece until the sink returns false after stopAfter pieces, and
    // gives the sample count divided by the rate.
    const auto seconds = [rate](std::string_view text, size_t stopAfter) {
        std::vector<int16_t> samples;
        size_t pieces = 0;
        MandarinSpeech::Speak(text, [&](const int16_t *piece, size_t count) {
            samples.insert(samples.end(), piece, piece + count);
            // With stopAfter 1 the first piece already returns false, so only that piece is kept.
            return ++pieces < stopAfter;
        });
        double energy = 0;
        for (int16_t s : samples) {
            energy += static_cast<double>(s) * s;
        }
        // A root mean square above 100 shows the samples are heard sound rather than near silence;
        // an empty result passes.
        EXPECT_TRUE(samples.empty() || std::sqrt(energy / static_cast<double>(samples.size())) > 100) << text;
        return static_cast<double>(samples.size()) / rate;
    };
    const double two = seconds("你好", SIZE_MAX);
    const double ten = seconds("我们今天一起去北京看看", SIZE_MAX);
    EXPECT_GT(two, 0.3);
    EXPECT_LT(two, 3.0);
    EXPECT_GT(ten, 2 * two);
    EXPECT_LT(seconds("我们今天一起去北京看看", 1), ten / 2); // stopped at its first piece
    EXPECT_EQ(seconds("", SIZE_MAX), 0);
}

TEST(MandarinSpeech, WaveFileHeader)
{
    // Three 16-bit samples make 6 data bytes after the 44-byte header.
    const std::string wave = WaveFile({0, 1000, -1000}, 22050);
    ASSERT_EQ(wave.size(), 44u + 6);
    EXPECT_EQ(wave.substr(0, 4), "RIFF");
    EXPECT_EQ(wave.substr(8, 8), "WAVEfmt ");
    EXPECT_EQ(wave.substr(36, 4), "data");
    uint32_t rate = 0, bytes = 0;
    // The rate is at byte 24 and the data length at byte 40; the last sample starts at 44 + 2 * 2
    // = 48.
    std::memcpy(&rate, wave.data() + 24, 4);
    std::memcpy(&bytes, wave.data() + 40, 4);
    EXPECT_EQ(rate, 22050u);
    EXPECT_EQ(bytes, 6u);
    int16_t last = 0;
    std::memcpy(&last, wave.data() + 48, 2);
    EXPECT_EQ(last, -1000);
}

} // namespace
} // namespace lexivo
