// SPDX-License-Identifier: MIT
#include "soundplayer.h"

#include <QAudioDevice>
#include <QAudioOutput>
#include <QDir>
#include <QFileInfo>
#include <QMediaDevices>
#include <QMediaPlayer>
#include <QTemporaryFile>
#include <QUrl>

namespace lexivo {

SoundPlayer::SoundPlayer(QObject *parent) : QObject(parent) {}

SoundPlayer::~SoundPlayer() = default;

QString SoundPlayer::play(const QString &name, const QByteArray &bytes)
{
    // The suffix is lower-cased, so "Word.MP3" is accepted as mp3.
    const QString suffix = QFileInfo(name).suffix().toLower();
    if (suffix == QStringLiteral("spx")) {
        return QString::fromUtf16(kSpeexNotSupported);
    }
    if (!QStringList{QStringLiteral("mp3"), QStringLiteral("wav"), QStringLiteral("ogg"), QStringLiteral("oga")}
             .contains(suffix)) {
        return QString::fromUtf16(kSoundKindNotSupported) + name;
    }
    // Devices are checked before the player exists, so with no output the multimedia back end is
    // never created.
    if (QMediaDevices::audioOutputs().isEmpty()) {
        return QString::fromUtf16(kNoAudioDevice);
    }
    // The player and output are made once and kept for later sounds. Back-end errors that come
    // later arrive through failed, not as a return value.
    if (m_player == nullptr) {
        m_player = new QMediaPlayer(this);
        m_output = new QAudioOutput(this);
        m_player->setAudioOutput(m_output);
        connect(m_player, &QMediaPlayer::errorOccurred, this, [this](QMediaPlayer::Error, const QString &text) {
            emit failed(QString::fromUtf16(kSoundFailed) + text);
        });
    }
    // Playback stops and the source is cleared before m_file is replaced, so the player lets go of
    // the old temporary file before it is destroyed.
    m_player->stop();
    m_player->setSource({});
    // Qt replaces the Xs with unique characters, and the suffix keeps the extension so the back
    // end can tell the kind. If writing fails, the previous file is kept and nothing plays.
    auto file = std::make_unique<QTemporaryFile>(QDir::tempPath() + QStringLiteral("/lexivo-XXXXXX.") + suffix);
    if (!file->open() || file->write(bytes) != bytes.size() || !file->flush()) {
        return QString::fromUtf16(kSoundFailed) + file->errorString();
    }
    m_file = std::move(file);
    m_player->setSource(QUrl::fromLocalFile(m_file->fileName()));
    m_player->play();
    return {};
}

} // namespace lexivo
