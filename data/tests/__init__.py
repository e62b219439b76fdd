# SPDX-License-Identifier: MIT
"""Tests of the data build: each converter on small samples of its real source format."""

import os

SAMPLES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "samples")


def sample(*path: str) -> str:
    return os.path.join(SAMPLES, *path)
