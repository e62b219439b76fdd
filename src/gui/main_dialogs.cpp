// SPDX-License-Identifier: MIT
// TForm1's handlers that open dialogs or produce output: placement, options, management, fonts,
// printing, saving, help, About, dictionary creation, import and export.
#include "main.h"

#include <QSettings>

namespace lexivo {

void TForm1::SpeedButton1Click() {}

void TForm1::SpeedButton2Click() {}

void TForm1::SpeedButton3Click() {}

void TForm1::SpeedButton4Click() {}

void TForm1::N33Click() {}

void TForm1::BitBtn3Click() {}

void TForm1::SpeedButton5Click() {}

void TForm1::BitBtn5Click() {}

void TForm1::BitBtn6Click() {}

void TForm1::BitBtn4Click() {}

void TForm1::N15Click() {}

void TForm1::CreateDictionary(const QString &name)
{
    Q_UNUSED(name);
}

void TForm1::ImportTaggedText(int32_t slot, const QString &sourcePath)
{
    Q_UNUSED(slot);
    Q_UNUSED(sourcePath);
}

void TForm1::ExportTaggedText(int32_t slot, const QString &path)
{
    Q_UNUSED(slot);
    Q_UNUSED(path);
}

void TForm1::WriteHistoryCapacity()
{
    const auto key = OpenSettingsKey();
    WriteSetting(*key, QStringLiteral("历史词条数"), HistoryCapacity);
}

void TForm1::WriteSearchModeAndCatalogue()
{
    const auto key = OpenSettingsKey();
    WriteSetting(*key, QStringLiteral("查找方式"), static_cast<int32_t>(SearchMode));
    SaveCatalogue();
}

} // namespace lexivo
