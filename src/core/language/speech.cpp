// SPDX-License-Identifier: MIT
#include "language/speech.h"

#include "store/sharedlibrary.h"

#include <cstring>
#include <espeak-ng/speak_lib.h>
#include <mutex>

namespace lexivo {

namespace {

std::mutex g_speaking; // espeak-ng's state is the process's: one text at a time
// Stays NoSynthesizer until Prepare's one-time setup succeeds; after that setup, nothing changes
// it, so every later call reads the same answer.
MandarinSpeech::Status g_status = MandarinSpeech::Status::NoSynthesizer;
int g_sampleRate = 0;

// espeak-ng and the sound libraries it depends on are loaded at the first speech, not at every
// start of a process: linked in, they made every lexivo-cli process about 8 ms slower.
struct EspeakLibrary
{
    decltype(&espeak_Initialize) Initialize = nullptr;
    decltype(&espeak_SetSynthCallback) SetSynthCallback = nullptr;
    decltype(&espeak_SetVoiceByName) SetVoiceByName = nullptr;
    decltype(&espeak_Synth) Synth = nullptr;

    bool Load()
    {
        const SharedLibrary library(LEXIVO_ESPEAK_NG_LIBRARY); // kept loaded: the process's
        // Fails if the library cannot be opened or any of the four symbols is missing; binding
        // stops at the first failure.
        return library && library.Bind(Initialize, "espeak_Initialize") &&
               library.Bind(SetSynthCallback, "espeak_SetSynthCallback") &&
               library.Bind(SetVoiceByName, "espeak_SetVoiceByName") && library.Bind(Synth, "espeak_Synth");
    }
};
EspeakLibrary g_espeak;

// espeak-ng's synthesis callback. user_data carries the sink that Speak passed to Synth. Returning
// 0 lets synthesis go on, and 1 aborts it, so a sink answering false stops the text.
int TakeSamples(short *samples, int count, espeak_EVENT *events)
{
    const auto *sink = static_cast<const MandarinSpeech::SampleSink *>(events ? events->user_data : nullptr);
    // A call with no samples, such as the one espeak-ng makes at the end, is not passed to the
    // sink.
    if (!sink || !samples || count <= 0) {
        return 0;
    }
    return (*sink)(reinterpret_cast<const int16_t *>(samples), static_cast<size_t>(count)) ? 0 : 1;
}

// Least significant byte first, as RIFF requires: 16 becomes bytes 10 00 00 00.
void AppendU32(std::string &out, uint32_t value)
{
    for (int i = 0; i < 4; ++i) {
        out += static_cast<char>((value >> (8 * i)) & 0xFF);
    }
}

void AppendU16(std::string &out, uint16_t value)
{
    out += static_cast<char>(value & 0xFF);
    out += static_cast<char>(value >> 8);
}

} // namespace

MandarinSpeech::Status MandarinSpeech::Prepare()
{
    static std::once_flag prepared;
    // call_once makes a failure final: later calls return the stored status without trying to load
    // again.
    std::call_once(prepared, [] {
        const std::lock_guard<std::mutex> lock(g_speaking);
        if (!g_espeak.Load()) {
            g_status = Status::NoSynthesizer;
            return;
        }
        // DONT_EXIT: without its data espeak-ng would end the process.
        const int rate = g_espeak.Initialize(AUDIO_OUTPUT_SYNCHRONOUS, 0, nullptr, espeakINITIALIZE_DONT_EXIT);
        if (rate <= 0) {
            g_status = Status::NoSynthesizer;
            return;
        }
        g_espeak.SetSynthCallback(&TakeSamples);
        // The voice is set only here, so every text Speak reads uses "cmn".
        if (g_espeak.SetVoiceByName("cmn") != EE_OK) {
            g_status = Status::NoVoice;
            return;
        }
        g_sampleRate = rate;
        g_status = Status::Ready;
    });
    return g_status;
}

int MandarinSpeech::SampleRate()
{
    return Prepare() == Status::Ready ? g_sampleRate : 0;
}

MandarinSpeech::Status MandarinSpeech::Speak(std::string_view utf8, const SampleSink &sink)
{
    const Status status = Prepare();
    if (status != Status::Ready || utf8.empty()) {
        return status;
    }
    // The copy ends in a NUL, and the size passed to Synth counts it.
    const std::string text(utf8); // espeak-ng reads to the NUL
    const std::lock_guard<std::mutex> lock(g_speaking);
    // Synth's result is not checked: Ready is returned whether the text ended or the sink stopped
    // it.
    g_espeak.Synth(text.c_str(), text.size() + 1, 0, POS_CHARACTER, 0, espeakCHARS_UTF8, nullptr,
                   const_cast<SampleSink *>(&sink));
    return Status::Ready;
}

std::string WaveFile(const std::vector<int16_t> &samples, int sampleRate)
{
    // Two bytes a sample: 22050 samples make 44100 data bytes after the 44-byte header.
    const auto dataBytes = static_cast<uint32_t>(samples.size() * 2);
    std::string out;
    out.reserve(44 + dataBytes);
    out += "RIFF";
    // RIFF's size counts everything after its first 8 bytes: the 36 header bytes that follow, plus
    // the data.
    AppendU32(out, 36 + dataBytes);
    out += "WAVEfmt ";
    AppendU32(out, 16);
    AppendU16(out, 1); // PCM
    AppendU16(out, 1); // mono
    AppendU32(out, static_cast<uint32_t>(sampleRate));
    // Bytes a second: the rate times 2 bytes for each mono sample.
    AppendU32(out, static_cast<uint32_t>(sampleRate) * 2);
    AppendU16(out, 2);
    AppendU16(out, 16);
    out += "data";
    AppendU32(out, dataBytes);
    for (int16_t sample : samples) {
        // The cast keeps the two's-complement bits, written low byte first.
        AppendU16(out, static_cast<uint16_t>(sample));
    }
    return out;
}

} // namespace lexivo
