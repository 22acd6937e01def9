#!/bin/sh
# SPDX-License-Identifier: MIT
# The strip program for the package builds: strips everything a program does not need to run,
# the compiler's .comment and .note sections too, as Debian's packaging tools do.
exec strip --strip-all --remove-section=.comment --remove-section=.note "$@"
