// SPDX-License-Identifier: MIT
#include "speechplayer.h"

#include "language/speech.h"
#include "store/messages.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QMediaDevices>
#include <QTimer>
#include <algorithm>
#include <vector>

namespace lexivo {

namespace {

constexpr int kPumpInterval = 20; // ms
// With a sample rate of 16000, the worker stops making speech once 64000 samples lie unplayed.
constexpr int kSecondsAhead = 4;  // the speech made ahead of what is heard, at most

QString fromUtf8(std::string_view text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

} // namespace

SpeechPlayer::SpeechPlayer(QObject *parent) : QObject(parent)
{
    m_pump = new QTimer(this);
    m_pump->setInterval(kPumpInterval);
    connect(m_pump, &QTimer::timeout, this, &SpeechPlayer::pump);
}

SpeechPlayer::~SpeechPlayer()
{
    stop();
}

QString SpeechPlayer::speak(const QString &text)
{
    // The previous worker is joined here, so resetting m_stop below cannot wake or keep alive an
    // older thread.
    stop();
    if (text.trimmed().isEmpty()) {
        return fromUtf8(msg::kNothingToSpeak);
    }
    if (MandarinSpeech::Prepare() != MandarinSpeech::Status::Ready) {
        return fromUtf8(msg::kSpeechUnavailable);
    }
    const QAudioDevice device = QMediaDevices::defaultAudioOutput();
    m_sampleRate = MandarinSpeech::SampleRate();
    QAudioFormat format;
    format.setSampleRate(m_sampleRate);
    format.setChannelCount(1);
    format.setSampleFormat(QAudioFormat::Int16);
    if (device.isNull() || !device.isFormatSupported(format)) {
        return fromUtf8(msg::kNoAudioOutput);
    }
    m_sink = new QAudioSink(device, format, this);
    m_output = m_sink->start();
    if (!m_output) {
        // If the sink will not start, it is deleted at once, and nothing has begun that stop()
        // would need to end.
        delete std::exchange(m_sink, nullptr);
        return fromUtf8(msg::kNoAudioOutput);
    }
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_ready.clear();
        m_made = false;
    }
    m_stop = false;
    const size_t ahead = static_cast<size_t>(m_sampleRate) * kSecondsAhead;
    m_worker = std::thread([this, utf8 = text.toStdString(), ahead] {
        // Each piece waits until fewer than ahead samples lie ready, or until a stop is asked. The
        // callback's result is false once a stop is asked.
        MandarinSpeech::Speak(utf8, [this, ahead](const int16_t *samples, size_t count) {
            std::unique_lock<std::mutex> lock(m_mutex);
            m_room.wait(lock, [&] { return m_stop || m_ready.size() < ahead; });
            m_ready.insert(m_ready.end(), samples, samples + count);
            return !m_stop;
        });
        const std::lock_guard<std::mutex> lock(m_mutex);
        // This is set under the lock after Speak returns, so pump sees all made only after the
        // last piece is in m_ready.
        m_made = true;
    });
    m_speaking = true;
    m_pump->start();
    emit speakingChanged(true);
    return {};
}

void SpeechPlayer::pump()
{
    if (!m_sink) {
        return;
    }
    std::vector<int16_t> piece;
    bool allMade = false;
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        // bytesFree is halved because each Int16 sample takes two bytes: 4000 free bytes take at
        // most 2000 samples.
        const auto room = static_cast<size_t>(std::max<qsizetype>(m_sink->bytesFree(), 0)) / 2;
        const size_t count = std::min(room, m_ready.size());
        piece.assign(m_ready.begin(), m_ready.begin() + static_cast<std::ptrdiff_t>(count));
        m_ready.erase(m_ready.begin(), m_ready.begin() + static_cast<std::ptrdiff_t>(count));
        allMade = m_made && m_ready.empty();
    }
    // This wakes a worker that may be waiting, because samples were just removed from m_ready.
    m_room.notify_one();
    if (!piece.empty()) {
        m_output->write(reinterpret_cast<const char *>(piece.data()), static_cast<qint64>(piece.size() * 2));
    }
    // The end: all made, all handed over, and the output has played what it held.
    if (allMade && piece.empty() &&
        (m_sink->state() == QAudio::IdleState || m_sink->bytesFree() >= m_sink->bufferSize())) {
        finish();
    }
}

// If nothing is speaking and no worker is left, this returns at once. This is also how the
// destructor and speak get their "nothing to stop" case.
void SpeechPlayer::stop()
{
    if (!m_speaking && !m_worker.joinable()) {
        return;
    }
    finish();
}

void SpeechPlayer::finish()
{
    // m_stop is set before notifying so a worker waiting for room wakes and finds it. The join
    // then comes before the sink and queue are torn down, which the worker would otherwise still
    // fill.
    m_stop = true;
    m_room.notify_all();
    if (m_worker.joinable()) {
        m_worker.join(); // espeak-ng ends at its next piece, a fraction of a second
    }
    m_pump->stop();
    if (m_sink) {
        m_sink->stop();
        // The sink is deleted later, because finish may run inside pump, called from the timer.
        m_sink->deleteLater();
        m_sink = nullptr;
        m_output = nullptr;
    }
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_ready.clear();
    }
    // speakingChanged(false) is emitted only when speaking was on, so repeated stops emit it once.
    if (std::exchange(m_speaking, false)) {
        emit speakingChanged(false);
    }
}

} // namespace lexivo
