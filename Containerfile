# SPDX-License-Identifier: MIT
# The headless tool, vostrel-sim, in a slim Debian 12 image: built without Qt and tested in a
# first stage, then alone in /usr/bin (a container's search path has no /usr/games).
#   podman build -f Containerfile -t vostrel-sim .      (docker build -f Containerfile ... too)
#   podman run --rm vostrel-sim --games 1000 --spins 1000 --seed 7 --json
FROM docker.io/library/debian:12-slim AS build
RUN apt-get update && apt-get install -y --no-install-recommends g++ cmake ninja-build libgtest-dev libgmock-dev libboost-math-dev python3 python3-yaml python3-jsonschema python3-kubernetes && rm -rf /var/lib/apt/lists/*
WORKDIR /src
COPY . .
RUN cmake --preset qt-free && cmake --build --preset qt-free && ctest --preset qt-free

FROM docker.io/library/debian:12-slim
COPY --from=build /src/build/qt-free/bin/vostrel-sim /usr/bin/vostrel-sim
# Any user will do: the tool writes only where it is told to. This is nobody, by number, so that
# a cluster can check that it is not root (Kubernetes' runAsNonRoot).
USER 65534:65534
WORKDIR /tmp
ENTRYPOINT ["vostrel-sim"]
CMD ["--help"]
