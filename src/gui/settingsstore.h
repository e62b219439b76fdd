// SPDX-License-Identifier: MIT
// The window's settings store ("Orvane"/"Qmtl" in the platform's native format): the program's
// path and version, the search mode, the display mode, the display font, the history capacity,
// "简繁通查" (traditional and simplified found as one), whether a selection made in another
// program is looked up ("取词"), whether the list follows the search box as the user types
// ("即时查找") and shows the best hit's entry at once ("自动显示"), whether the character panel shows ("字的信息"), and
// the window's layout. Every value name appears once, in settingsstore.cpp.
//
// Rules: a value that is missing is written with its default and the default is used; a value of
// the wrong kind raises AppError "Invalid data type for '<name>'"; a value that cannot be written
// (or a store that cannot be opened) raises AppError "Failed to set data for '<name>'". Each
// operation opens the store afresh, so another program's changes in between are seen.
#pragma once

#include "search/shelf.h"

#include <QByteArray>
#include <QString>
#include <QVariant>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

class QSettings;

namespace lexivo {

/// Makes the settings store of one operation.
using SettingsFactory = std::function<std::unique_ptr<QSettings>()>;

/// The store of the running program.
std::unique_ptr<QSettings> OpenProgramSettings();

/// What start-up reads, used as stored.
struct StoredSettings
{
    /// Of the stored mode only the low byte counts, as a signed byte; nullopt for a value that no
    /// mode has: such a mode matches nothing, and is written back as it was read.
    std::optional<SearchMode> searchMode = SearchMode::Normal;
    uint8_t displayMode = 0; // read and kept for other versions; the window uses nothing of it
    QString fontName;        // empty until a font is chosen
    int32_t fontSize = 9;    // points
    int32_t historyCapacity = 10;
    bool selectionLookUp = false; // "取词": any value but 0 is on
    bool fold = true;             // "简繁通查": 1 on a fresh store
    bool liveSearch = true;       // "即时查找": 1 on a fresh store
    bool autoShow = true;         // "自动显示": 1 on a fresh store
    bool characterPanel = true;   // "字的信息": the character panel shows for one character
};

inline constexpr int32_t kMinZoom = -6; // steps of the entry page's zoom
inline constexpr int32_t kMaxZoom = 20;

/// How the entry page is shown: read only when the window starts, written when changed (a fresh
/// store holds none of these values).
struct PageSettings
{
    int32_t zoom = 0;        // steps of one point larger (or smaller, below 0) than the display font
    bool toneColours = true; // "声调着色": pinyin coloured by tone
    bool pickedOnly = false; // "只显示所选词条": no sections of the other dictionaries
};

/// The window's layout as the user left it: where the window was and how wide the result list
/// was. Absent (or unreadable) until the window was first closed; the window then starts in its
/// first-start layout.
struct WindowLayout
{
    QByteArray geometry;   // QWidget::saveGeometry: place, size, maximised
    int32_t listWidth = 0; // result list's width in pixels; 0: none kept
};

class SettingsStore
{
public:
    /// An empty factory means OpenProgramSettings.
    explicit SettingsStore(SettingsFactory factory = {});

    /// Start-up: writes the executable's path and the version number first, then reads every
    /// value, writing defaults for the missing ones.
    StoredSettings readAtStartUp(const QString &executablePath, uint32_t versionNumber);

    void writeFont(const QString &name, int32_t size);
    void writeHistoryCapacity(int32_t capacity);
    /// The value stored for a mode; for nullopt the value read at start-up that no mode has.
    int8_t searchModeValue(std::optional<SearchMode> mode) const;
    void writeSearchMode(std::optional<SearchMode> mode);
    void writeSelectionLookUp(bool on);
    /// Read without writing defaults: a layout missing or of the wrong kind is simply not used.
    WindowLayout readWindowLayout();
    void writeWindowLayout(const WindowLayout &layout);
    void writeFold(bool on);
    void writeLiveSearch(bool on);
    void writeAutoShow(bool on);
    PageSettings readPageSettings();
    void writeZoom(int32_t steps);
    void writeToneColours(bool on);
    void writePickedOnly(bool on);
    void writeCharacterPanel(bool on);

private:
    std::unique_ptr<QSettings> open() const;
    int32_t readInteger(QSettings &store, const QString &name, int32_t defaultValue);
    QString readString(QSettings &store, const QString &name, const QString &defaultValue);
    void write(QSettings &store, const QString &name, const QVariant &value);

    SettingsFactory m_factory;
    int8_t m_valueOfNoMode = -1; // the stored search mode, when start-up found one that no mode has
};

} // namespace lexivo
