// SPDX-License-Identifier: MIT
// The error of the window program: raised by an operation that cannot go on, shown to the user in
// a message box. Raised while the window is built it ends the program after the message; raised
// inside an event handler it abandons that handler and the program goes on.
#pragma once

#include <QString>
#include <stdexcept>

namespace lexivo {

class AppError : public std::runtime_error
{
public:
    /// The message is the one sentence shown to the user.
    explicit AppError(const QString &message) : std::runtime_error(message.toStdString()), Message(message) {}

    QString Message;
};

} // namespace lexivo
