// SPDX-License-Identifier: MIT
// The user interface services of a window under measurement: no box shown, every dialog
// cancelled, nothing printed or opened.
#pragma once

#include "uiservices.h"

#include <QDialog>
#include <QFont>
#include <QString>
#include <optional>

namespace lexivo::bench {

class SilentUi : public UiServices
{
public:
    void showMessage(QWidget *, const QString &) override {}
    void showInformation(QWidget *, const QString &) override {}
    bool askOkCancel(QWidget *, const QString &, const QString &) override { return false; }
    std::optional<QString> getOpenFileName(QWidget *, const FileDialogSetup &) override { return std::nullopt; }
    std::optional<QString> getSaveFileName(QWidget *, const FileDialogSetup &) override { return std::nullopt; }
    std::optional<QString> getExistingDirectory(QWidget *, const FileDialogSetup &) override { return std::nullopt; }
    std::optional<QFont> getFont(QWidget *, const QFont &) override { return std::nullopt; }
    bool hasPrinter() override { return false; }
    bool setUpPrinter(QWidget *, QPrinter &) override { return false; }
    int execDialog(QDialog &) override { return QDialog::Rejected; }
    void openUrl(const QUrl &) override {}
};

} // namespace lexivo::bench
