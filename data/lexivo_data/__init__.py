# SPDX-License-Identifier: MIT
"""The dictionaries, font and help that ship with Lexivo.

Each source has a converter that turns it into tagged text (the form that the program's own
import reads); the build script fetches the pinned sources, runs the converters and fills the
program folder through lexivo-cli.
"""
