#!/bin/sh
# The strip program for the package builds: strips as Debian's packaging tools do, the compiler's
# .comment and .note sections too, which stripping alone keeps.
exec strip --remove-section=.comment --remove-section=.note "$@"
