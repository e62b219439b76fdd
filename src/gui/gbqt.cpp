// SPDX-License-Identifier: MIT
#include "gbqt.h"

#include "store/encoding.h"

#include <QFile>

namespace lexivo {

// The stored bytes go to UTF-8 through ToUtf8 first, and Qt then decodes that UTF-8 with its exact
// length rather than stopping at a terminator.
QString toQt(std::string_view stored)
{
    const std::string utf8 = ToUtf8(stored);
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

// This is the reverse of toQt: Qt gives UTF-8, and FromUtf8 turns it into the stored bytes.
std::string toStored(const QString &text)
{
    const QByteArray utf8 = text.toUtf8();
    return FromUtf8(std::string_view(utf8.constData(), static_cast<size_t>(utf8.size())));
}

QString withStoredLineEnds(const QString &text)
{
    QString out;
    out.reserve(text.size() + 16);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        // A line feed, U+2028 and U+2029 each become one CR LF pair.
        if (c == QChar::ParagraphSeparator || c == QChar::LineSeparator || c == u'\n') {
            out += u"\r\n";
        } else if (c == u'\r') {
            out += u"\r\n";
            if (i + 1 < text.size() && text.at(i + 1) == u'\n') {
                ++i;
            }
        } else {
            out += c;
        }
    }
    return out;
}

QString withScreenLineEnds(const QString &text)
{
    QString out = text;
    // CR LF must be replaced before lone CR: done the other way round, each CR LF would become two
    // line feeds. For example, "a\r\nb\rc" gives "a\nb\nc".
    out.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    out.replace(u'\r', u'\n');
    return out;
}

size_t storedLength(const QString &text)
{
    // The count is taken after both conversions, so each line end counts two bytes and each
    // character counts as many bytes as FromUtf8 gives it.
    return toStored(withStoredLineEnds(text)).size();
}

QString utf8ToQt(std::string_view utf8)
{
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

QString pathForScreen(const std::string &path)
{
    return QFile::decodeName(QByteArray::fromStdString(path));
}

std::string localPath(const QString &path)
{
    return QFile::encodeName(path).toStdString();
}

} // namespace lexivo
