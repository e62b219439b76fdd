// SPDX-License-Identifier: MIT
// 发音: a text spoken in Mandarin. A worker thread makes the speech with espeak-ng (core
// MandarinSpeech) a piece at a time, a few seconds ahead of what is heard; the window's thread
// hands the pieces to the sound output. Stopping (the button again, Esc) ends both at once, also
// in the middle of a long text.
#pragma once

#include <QObject>
#include <QString>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

class QAudioSink;
class QIODevice;
class QTimer;

namespace lexivo {

class SpeechPlayer : public QObject
{
    Q_OBJECT

public:
    explicit SpeechPlayer(QObject *parent = nullptr);
    ~SpeechPlayer() override;
    SpeechPlayer(const SpeechPlayer &) = delete;
    SpeechPlayer &operator=(const SpeechPlayer &) = delete;

    /// Starts speaking the text; empty when it started, else why it cannot (a sentence of
    /// msg: no Mandarin voice, no sound output, nothing to say).
    QString speak(const QString &text);
    /// Stops at once; nothing when not speaking.
    void stop();
    bool isSpeaking() const { return m_speaking; }

signals:
    void speakingChanged(bool speaking);

private:
    void pump(); // the made speech into the sound output, and the end once all was heard
    void finish();

    // Shared with the worker.
    std::mutex m_mutex;
    std::condition_variable m_room; // the worker waits while enough speech lies ready
    std::deque<int16_t> m_ready;    // made and not yet handed to the sound output
    bool m_made = false;            // the worker has made all of the text
    std::atomic<bool> m_stop{false};

    std::thread m_worker;
    QAudioSink *m_sink = nullptr;
    QIODevice *m_output = nullptr;
    QTimer *m_pump = nullptr;
    bool m_speaking = false;
    int m_sampleRate = 0;
};

} // namespace lexivo
