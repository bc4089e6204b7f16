// SPDX-License-Identifier: GPL-3.0-or-later
//
// Starts a program on the X display in $DISPLAY and prints how long it took
// from its exec to the first window it (or the window manager's frame for it)
// mapped on the root window, in milliseconds, and its process id:
//
//     map-watch TIMEOUT-SECONDS PROGRAM [ARGUMENT...]  ->  "MILLISECONDS PID"
//
// The figure is printed at once; the watcher then waits for the program to
// end (the caller ends it) and exits with it, so that whatever the watcher
// was started in (a session bus) lasts as long as the program. Nothing else
// should map windows on that display meanwhile.

#include <poll.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>
#include <xcb/xcb.h>

static double now_ms(void)
{
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

int main(int argc, char** argv)
{
    if (argc < 3) {
        fprintf(stderr, "usage: map-watch TIMEOUT-SECONDS PROGRAM [ARGUMENT...]\n");
        return 2;
    }
    const double timeout = atof(argv[1]) * 1e3;
    xcb_connection_t* x = xcb_connect(NULL, NULL);
    if (xcb_connection_has_error(x)) {
        fprintf(stderr, "map-watch: cannot open the display\n");
        return 1;
    }
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(x)).data;
    const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_void_cookie_t selected =
        xcb_change_window_attributes_checked(x, screen->root, XCB_CW_EVENT_MASK, &mask);
    xcb_generic_error_t* error = xcb_request_check(x, selected);
    if (error) {
        fprintf(stderr, "map-watch: cannot watch the root window\n");
        return 1;
    }

    const double start = now_ms();
    const pid_t pid = fork();
    if (pid < 0) {
        perror("map-watch: fork");
        return 1;
    }
    if (pid == 0) {
        // The program's output goes where the watcher's errors go: whoever
        // reads the figure need not wait for the program to end.
        dup2(2, 1);
        execvp(argv[2], argv + 2);
        perror("map-watch: exec");
        _exit(127);
    }

    struct pollfd watched = {xcb_get_file_descriptor(x), POLLIN, 0};
    for (;;) {
        xcb_generic_event_t* event;
        while ((event = xcb_poll_for_event(x)) != NULL) {
            const int type = event->response_type & 0x7f;
            free(event);
            if (type == XCB_MAP_NOTIFY) {
                printf("%.1f %d\n", now_ms() - start, (int)pid);
                fflush(stdout);
                xcb_disconnect(x);
                waitpid(pid, NULL, 0);
                return 0;
            }
        }
        if (xcb_connection_has_error(x)) {
            fprintf(stderr, "map-watch: the display went away\n");
            return 1;
        }
        const double left = timeout - (now_ms() - start);
        if (left <= 0) {
            fprintf(stderr, "map-watch: no window within %s seconds\n", argv[1]);
            printf("- %d\n", (int)pid);
            return 1;
        }
        poll(&watched, 1, (int)left + 1);
    }
}
