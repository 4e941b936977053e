# The dedicated server of the network game, one match per container: builds the game from
# this repository and runs `game --host`.
#   podman build -t waterpark-server -f Containerfile .     (or: docker build -f Containerfile .)
#   podman run --rm -p 7777:7777/udp -p 8080:8080 waterpark-server
# The server prints "ready: port 7777" once it accepts players, answers health checks with
# HTTP 200 on TCP 8080 (from its frame loop, so a stalled server fails them), and on SIGTERM,
# the signal a fleet manager sends to end a match, it closes the game for its players and exits.
FROM debian:12
WORKDIR /src
COPY scripts/install-deps.sh scripts/install-deps.sh
RUN ./scripts/install-deps.sh && rm -rf /var/lib/apt/lists/*
COPY . .
RUN cmake --preset release -DWP_BUILD_TESTS=OFF && cmake --build --preset release --target game
EXPOSE 7777/udp 8080/tcp
STOPSIGNAL SIGTERM
HEALTHCHECK --interval=10s --timeout=3s --start-period=30s \
  CMD bash -c 'exec 3<>/dev/tcp/127.0.0.1/8080 && printf "GET /health HTTP/1.0\r\n\r\n" >&3 && grep -q "^ok" <&3'
ENTRYPOINT ["/src/build/release/game/game", "--host", "7777", "--health-port", "8080"]
