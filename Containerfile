# SPDX-License-Identifier: MIT
# The headless tool, vostrel-sim, in a slim Debian 12 image: built without Qt with Debian's
# hardening flags and tested in a first stage, then its install component alone, stripped, in
# /usr (a container's search path has no /usr/games): the program, its manual page, the README,
# the JSON schemas in /usr/share/vostrel-sim/schemas and the licence as Debian's package has it.
#   podman build -f Containerfile -t vostrel-sim .      (docker build -f Containerfile ... too)
#   podman run --rm vostrel-sim --games 1000 --spins 1000 --seed 7 --json
FROM docker.io/library/debian:12-slim AS build
RUN apt-get update && apt-get install -y --no-install-recommends g++ cmake ninja-build dpkg-dev libgtest-dev libgmock-dev libboost-math-dev python3 python3-yaml python3-jsonschema python3-kubernetes && rm -rf /var/lib/apt/lists/*
WORKDIR /src
COPY . .
# Debian's hardening flags, as its packages get them (CMake reads no CPPFLAGS: they join CXXFLAGS).
RUN export DEB_BUILD_MAINT_OPTIONS=hardening=+all && eval "$(dpkg-buildflags --export=sh)" && export CXXFLAGS="$CXXFLAGS $CPPFLAGS" && cmake --preset qt-free && cmake --build --preset qt-free && ctest --preset qt-free
RUN DESTDIR=/image cmake --install build/qt-free --component vostrel-sim --prefix /usr --strip && install -D -m 644 debian/copyright /image/usr/share/doc/vostrel-sim/copyright

FROM docker.io/library/debian:12-slim
COPY --from=build /image/ /
# Any user will do: the tool writes only where it is told to. This is nobody, by number, so that
# a cluster can check that it is not root (Kubernetes' runAsNonRoot).
USER 65534:65534
WORKDIR /tmp
ENTRYPOINT ["vostrel-sim"]
CMD ["--help"]
