// SPDX-License-Identifier: GPL-3.0-or-later
// The owner of the tests' precompiled headers; it has no code of its own.
