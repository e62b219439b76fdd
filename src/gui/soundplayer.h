// SPDX-License-Identifier: MIT
// The sounds of an MDict dictionary's entries (sound:// links), played through Qt Multimedia from
// a temporary file. The player is made at the first sound, so a window that plays none loads no
// multimedia back end.
#pragma once

#include <QObject>
#include <QString>
#include <memory>

class QAudioOutput;
class QMediaPlayer;
class QTemporaryFile;

namespace lexivo {

inline constexpr char16_t kSpeexNotSupported[] = u"不支持 Speex (.spx) 格式的声音。";
inline constexpr char16_t kSoundKindNotSupported[] = u"不支持这种格式的声音：";
inline constexpr char16_t kNoAudioDevice[] = u"没有可用的音频设备，无法播放声音。";
inline constexpr char16_t kSoundFailed[] = u"无法播放声音：";

class SoundPlayer : public QObject
{
    Q_OBJECT

public:
    explicit SoundPlayer(QObject *parent = nullptr);
    ~SoundPlayer() override;

    /// Plays a sound's bytes, its kind told by its name's extension (.mp3, .wav, .ogg, .oga).
    /// Returns what to tell the user when it cannot: empty while it plays.
    QString play(const QString &name, const QByteArray &bytes);

signals:
    /// The back end failed on a sound it had begun (a damaged file, say).
    void failed(const QString &message);

private:
    std::unique_ptr<QTemporaryFile> m_file;
    QMediaPlayer *m_player = nullptr;
    QAudioOutput *m_output = nullptr;
};

} // namespace lexivo
