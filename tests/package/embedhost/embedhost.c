/* A plain C host built outside the tree against the installed package: an
 * offscreen view plays the clip named on its command line, driven from a
 * poll() loop on the wakeup descriptor. Exit code 0 once the first picture
 * was reported and drawn, 1 otherwise. */
#include <poll.h>
#include <quillet/quillet_embed.h>
#include <stdio.h>
#include <time.h>

static int g_pictures, g_started, g_failed;

static void on_frame(void* user, const unsigned char* bgra, int stride, int width, int height, int dirty_x,
                     int dirty_y, int dirty_w, int dirty_h) {
    (void)user, (void)bgra, (void)stride, (void)width, (void)height;
    (void)dirty_x, (void)dirty_y, (void)dirty_w, (void)dirty_h;
    ++g_pictures;
}

static void on_event(void* user, long type, long value, const char* desc) {
    (void)user, (void)value;
    printf("event %ld %s\n", type, desc);
    if (type == 1) g_started = 1;
    if (type == 0) g_failed = 1;
}

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    quillet_view* view = quillet_view_create_offscreen(160, 120, on_frame, NULL);
    if (!view) {
        fprintf(stderr, "%s\n", quillet_last_error());
        return 1;
    }
    quillet_view_set_event_callback(view, on_event, NULL);
    const char* args[] = {"url", argv[1]};
    if (quillet_view_call(view, "PushParameter", 2, args, NULL) != 0 ||
        quillet_view_call(view, "PlayVod", 0, NULL, NULL) != 0) {
        fprintf(stderr, "%s\n", quillet_last_error());
        return 1;
    }
    const time_t deadline = time(NULL) + 60;
    struct pollfd wakeup = {quillet_wakeup_fd(), POLLIN, 0};
    while (!(g_started && g_pictures > 0) && !g_failed && time(NULL) < deadline) {
        poll(&wakeup, 1, 1000);
        quillet_dispatch();
    }
    quillet_view_destroy(view);
    printf("pictures %d\n", g_pictures);
    return g_started && g_pictures > 0 ? 0 : 1;
}
