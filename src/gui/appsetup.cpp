// SPDX-License-Identifier: MIT
#include "appsetup.h"

#include <QApplication>
#include <QFontDatabase>
#include <QLibraryInfo>
#include <QTranslator>

namespace lexivo {

namespace {

// In the order tried. Measured over the 46,205 one-character headwords of the character
// dictionary: WenQuanYi Micro Hei alone draws 21,208; with HanaMinA and HanaMinB 45,182; with
// BabelStone Han as well 46,204.
constexpr const char16_t *kFallbackFaces[] = {u"WenQuanYi Micro Hei", u"HanaMinA", u"HanaMinB", u"BabelStone Han"};

} // namespace

// The translator is parented to the application, so it lives as long as the application does. When
// the load fails it is deleted at once and nothing is installed, which leaves Qt's dialogs in
// English.
bool installQtTranslations(QCoreApplication &application)
{
    auto *translator = new QTranslator(&application);
    if (!translator->load(QStringLiteral("qtbase_zh_CN"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete translator;
        return false;
    }
    return QCoreApplication::installTranslator(translator);
}

// Keeps the order of kFallbackFaces and drops each face the font database does not list, comparing
// names without regard to case. When none is installed the list is empty.
QStringList hanFallbackFamilies()
{
    const QStringList installed = QFontDatabase::families();
    QStringList families;
    for (const char16_t *face : kFallbackFaces) {
        const QString family = QString::fromUtf16(face);
        if (installed.contains(family, Qt::CaseInsensitive)) {
            families.append(family);
        }
    }
    return families;
}

void installHanFallbacks()
{
    const QStringList fallbacks = hanFallbackFamilies();
    // Removing first stops a second call from appending the same families to the substitution list
    // again.
    QFont::removeSubstitutions(QString::fromUtf16(kWindowFace));
    QFont::insertSubstitutions(QString::fromUtf16(kWindowFace), fallbacks);
    QApplication::setFont(withHanFallbacks(QApplication::font()));
}

// The font's own family stays first, and a fall-back equal to it in any case is not repeated. For
// example, a HanaMinA font with all four faces installed asks for HanaMinA, WenQuanYi Micro Hei,
// HanaMinB and then BabelStone Han.
QFont withHanFallbacks(QFont font)
{
    QStringList families{font.family()};
    for (const QString &family : hanFallbackFamilies()) {
        if (!families.contains(family, Qt::CaseInsensitive)) {
            families.append(family);
        }
    }
    font.setFamilies(families);
    return font;
}

} // namespace lexivo
