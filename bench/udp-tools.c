// SPDX-License-Identifier: GPL-3.0-or-later
//
// Small UDP tools for the receive and peer benchmarks, in plain C so that the
// reference receiver is as lean as a receiver gets:
//
//   udp-tools receive [PORT]
//       The reference: a recvfrom() loop that unscrambles each datagram and
//       writes it as one line to stdout with one write() call.
//   udp-tools blast ADDRESS PORT RATE COUNT TEXT [TEXT...]
//       Sends COUNT datagrams to ADDRESS:PORT (a host of the private subnet),
//       RATE per second, paced by the clock; RATE 0 sends as fast as it can. Datagram n carries the clear text
//       TEXT[n % number of texts], scrambled, with every "{n}" replaced by n,
//       "{n/D}" by n / D, "{n%K}" by n modulo K and "{n/D%K}" by both.
//   udp-tools ask ADDRESS PORT NICK SECONDS INTERVAL_MS
//       Listens on PORT, sends "probe://" to ADDRESS every INTERVAL_MS for
//       SECONDS (or until SIGINT or SIGTERM) and measures how long
//       "join://NICK:..." takes to come back; prints the number of probes, of
//       answers, the median and the largest answer time in milliseconds.
//
// Nothing here broadcasts: every datagram goes to the address it is given.
#define _GNU_SOURCE
#include <arpa/inet.h>
#include <errno.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

enum { MaxDatagram = 65536 };

static void scramble(unsigned char* bytes, size_t length)
{
    const unsigned char lengthTerm = (unsigned char)(length & 0xFF);
    for (size_t i = 0; i < length; ++i)
        bytes[i] = (unsigned char)(~bytes[i] ^ (unsigned char)((i + 1) & 0xFF) ^ lengthTerm);
}

static int udpSocket(int port)
{
    const int fd = socket(AF_INET, SOCK_DGRAM, 0);
    if (fd < 0) {
        perror("socket");
        exit(1);
    }
    if (port >= 0) {
        struct sockaddr_in address = {0};
        address.sin_family = AF_INET;
        address.sin_port = htons((unsigned short)port);
        address.sin_addr.s_addr = htonl(INADDR_ANY);
        if (bind(fd, (struct sockaddr*)&address, sizeof address) != 0) {
            perror("bind");
            exit(1);
        }
    }
    return fd;
}

static struct sockaddr_in destination(const char* host, const char* port)
{
    struct sockaddr_in address = {0};
    address.sin_family = AF_INET;
    address.sin_port = htons((unsigned short)atoi(port));
    if (inet_pton(AF_INET, host, &address.sin_addr) != 1) {
        fprintf(stderr, "udp-tools: not an IPv4 address: %s\n", host);
        exit(2);
    }
    return address;
}

static double now(void)
{
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (double)t.tv_sec + (double)t.tv_nsec / 1e9;
}

static int receive(int argc, char** argv)
{
    const int fd = udpSocket(argc > 2 ? atoi(argv[2]) : 16667);
    static unsigned char buffer[MaxDatagram + 1];
    for (;;) {
        struct sockaddr_in from;
        socklen_t fromLength = sizeof from;
        const ssize_t n =
            recvfrom(fd, buffer, MaxDatagram, 0, (struct sockaddr*)&from, &fromLength);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            perror("recvfrom");
            return 1;
        }
        scramble(buffer, (size_t)n);
        buffer[n] = '\n';
        if (write(STDOUT_FILENO, buffer, (size_t)n + 1) < 0 && errno == EPIPE)
            return 0;
    }
}

// The text with each "{n}" replaced by the number, "{n/D}" by the number
// divided by D and "{n%K}" (or "{n/D%K}") by that modulo K.
static size_t expand(const char* text, unsigned long n, char* out, size_t room)
{
    size_t length = 0;
    while (*text && length + 24 < room) {
        unsigned long divisor = 1, modulo = 0;
        int used = 0;
        if (strncmp(text, "{n", 2) == 0) {
            const char* p = text + 2;
            if (*p == '/')
                divisor = strtoul(p + 1, (char**)&p, 10);
            if (*p == '%')
                modulo = strtoul(p + 1, (char**)&p, 10);
            if (*p == '}' && divisor > 0)
                used = (int)(p + 1 - text);
        }
        if (used) {
            unsigned long value = n / divisor;
            if (modulo)
                value %= modulo;
            length += (size_t)snprintf(out + length, room - length, "%lu", value);
            text += used;
        } else {
            out[length++] = *text++;
        }
    }
    return length;
}

static int blast(int argc, char** argv)
{
    if (argc < 7) {
        fprintf(stderr, "usage: udp-tools blast ADDRESS PORT RATE COUNT TEXT [TEXT...]\n");
        return 2;
    }
    const struct sockaddr_in to = destination(argv[2], argv[3]);
    const double rate = atof(argv[4]);
    const unsigned long count = strtoul(argv[5], NULL, 10);
    char** texts = argv + 6;
    const int textCount = argc - 6;
    const int fd = udpSocket(-1);
    // Sleep to the microsecond, not to the default 50 us of slack.
    prctl(PR_SET_TIMERSLACK, 1UL, 0, 0, 0);
    static char datagram[MaxDatagram];
    const double start = now();
    unsigned long failed = 0;
    for (unsigned long n = 0; n < count; ++n) {
        const double due = rate > 0 ? start + (double)n / rate : 0;
        const double wait = rate > 0 ? due - now() : 0;
        if (wait > 0) {
            struct timespec pause = {(time_t)wait, (long)((wait - (double)(time_t)wait) * 1e9)};
            nanosleep(&pause, NULL);
        }
        const size_t length = expand(texts[n % (unsigned long)textCount], n, datagram, sizeof datagram);
        scramble((unsigned char*)datagram, length);
        if (sendto(fd, datagram, length, 0, (const struct sockaddr*)&to, sizeof to) < 0)
            ++failed;
    }
    const double took = now() - start;
    printf("sent %lu datagrams in %.3f s (%.0f/s), %lu failed\n", count - failed, took,
           (double)(count - failed) / took, failed);
    return failed ? 1 : 0;
}

static volatile sig_atomic_t stopped = 0;

static void stop(int signal)
{
    (void)signal;
    stopped = 1;
}

static int compareDoubles(const void* a, const void* b)
{
    const double x = *(const double*)a, y = *(const double*)b;
    return x < y ? -1 : x > y;
}

static int ask(int argc, char** argv)
{
    if (argc < 7) {
        fprintf(stderr, "usage: udp-tools ask ADDRESS PORT NICK SECONDS INTERVAL_MS\n");
        return 2;
    }
    const struct sockaddr_in to = destination(argv[2], argv[3]);
    const int fd = udpSocket(atoi(argv[3]));
    char expected[512];
    const int expectedLength = snprintf(expected, sizeof expected, "join://%s:", argv[4]);
    const double seconds = atof(argv[5]);
    const double interval = atof(argv[6]) / 1000.0;
    enum { MaxProbes = 100000 };
    static double times[MaxProbes];
    int probes = 0, answers = 0;
    const double end = now() + seconds;
    static unsigned char buffer[MaxDatagram];
    // Stopped by a signal, it still tells what it saw.
    struct sigaction action = {0};
    action.sa_handler = stop;
    sigaction(SIGINT, &action, NULL);
    sigaction(SIGTERM, &action, NULL);
    while (!stopped && now() < end && probes < MaxProbes) {
        unsigned char probe[] = "probe://";
        scramble(probe, 8);
        const double sent = now();
        sendto(fd, probe, 8, 0, (const struct sockaddr*)&to, sizeof to);
        ++probes;
        // The answer, or the next probe's turn.
        while (!stopped) {
            const double left = sent + interval - now();
            if (left <= 0)
                break;
            struct pollfd readable = {fd, POLLIN, 0};
            if (poll(&readable, 1, (int)(left * 1000) + 1) <= 0)
                continue;
            const ssize_t n = recv(fd, buffer, sizeof buffer, 0);
            if (n < expectedLength)
                continue;
            scramble(buffer, (size_t)n);
            if (memcmp(buffer, expected, (size_t)expectedLength) == 0) {
                times[answers++] = (now() - sent) * 1000.0;
                // Wait out the interval: one probe at a time.
                const double rest = sent + interval - now();
                if (rest > 0) {
                    struct timespec pause = {(time_t)rest,
                                             (long)((rest - (double)(time_t)rest) * 1e9)};
                    nanosleep(&pause, NULL);
                }
                break;
            }
        }
    }
    qsort(times, (size_t)answers, sizeof times[0], compareDoubles);
    printf("probes %d answers %d median_ms %.2f max_ms %.2f\n", probes, answers,
           answers ? times[answers / 2] : -1.0, answers ? times[answers - 1] : -1.0);
    return 0;
}

int main(int argc, char** argv)
{
    if (argc >= 2 && strcmp(argv[1], "receive") == 0)
        return receive(argc, argv);
    if (argc >= 2 && strcmp(argv[1], "blast") == 0)
        return blast(argc, argv);
    if (argc >= 2 && strcmp(argv[1], "ask") == 0)
        return ask(argc, argv);
    fprintf(stderr, "usage: udp-tools receive|blast|ask ...\n");
    return 2;
}
