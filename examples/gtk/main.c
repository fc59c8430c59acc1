/*
 * Four Quillet views in a GTK 3 window: a 2x2 grid of plain widgets, each
 * realized as a native X window that a view fills; a text field for a URL or
 * a device's parameters (key=value pairs separated by blanks), a hidden
 * field for the device's password and Play/Stop buttons for all four views. The views' main-loop work comes in through the
 * library's wakeup descriptor, added to GLib's loop.
 *
 *   quillet-gtk-example [--url TEXT] [--play] [--events] [--quit-at-end]
 *     --url TEXT     put TEXT in the text field
 *     --play         press Play once the views are made
 *     --events       print the window's and the views' X window ids and
 *                    every event on standard output
 *     --quit-at-end  quit once every view's run has ended
 *
 * The control must be registered once: regsvr <prefix>/lib/libquillet.so.
 */
#include <gdk/gdkx.h>
#include <glib-unix.h>
#include <gtk/gtk.h>
#include <quillet/quillet_embed.h>

#include <stdio.h>
#include <string.h>

#define VIEWS 4

typedef struct {
    int number; /* 1 to 4 */
    GtkWidget* area;
    quillet_view* view;
    gboolean ended; /* its run reported its end ("preview eof") */
} ViewSlot;

static ViewSlot g_slots[VIEWS];
static GtkWidget* g_entry;
static GtkWidget* g_password; /* shown as dots, never in the text field */
static gboolean g_printEvents;
static gboolean g_quitAtEnd;
static GtkWidget* g_window;

static void call0(quillet_view* view, const char* method) {
    if (quillet_view_call(view, method, 0, NULL, NULL) < 0) fprintf(stderr, "%s: %s\n", method, quillet_last_error());
}

static gboolean close_window(gpointer user) {
    (void)user;
    gtk_widget_destroy(g_window);
    return G_SOURCE_REMOVE;
}

static gboolean every_run_ended(void) {
    for (int i = 0; i < VIEWS; ++i)
        if (!g_slots[i].ended) return FALSE;
    return TRUE;
}

static void on_event(void* user, long type, long value, const char* desc) {
    ViewSlot* slot = user;
    if (g_printEvents) {
        printf("view %d event %ld %ld %s\n", slot->number, type, value, desc);
        fflush(stdout);
    }
    if (type == 2 && !slot->ended) {
        slot->ended = TRUE;
        /* Closed from the main loop, not from inside the view's own event. */
        if (g_quitAtEnd && every_run_ended()) g_idle_add(close_window, NULL);
    }
}

/* A URL plays as it is; "key=value key=value" pushes each pair, and the
 * password field's text as "password" when it has one, and starts a
 * device's live view. */
static void play(quillet_view* view, const char* text, const char* password) {
    if (!strchr(text, '=') || strstr(text, "://")) {
        const char* args[] = {"url", text};
        quillet_view_call(view, "PushParameter", 2, args, NULL);
        call0(view, "PlayVod");
        return;
    }
    gchar** pairs = g_strsplit_set(text, " \t", -1);
    for (gchar** pair = pairs; *pair; ++pair) {
        gchar* equals = strchr(*pair, '=');
        if (!equals) continue;
        *equals = '\0';
        const char* args[] = {*pair, equals + 1};
        quillet_view_call(view, "PushParameter", 2, args, NULL);
    }
    g_strfreev(pairs);
    if (*password) {
        const char* args[] = {"password", password};
        quillet_view_call(view, "PushParameter", 2, args, NULL);
    }
    call0(view, "RealPlay");
}

static void on_play(GtkButton* button, gpointer user) {
    (void)button;
    (void)user;
    for (int i = 0; i < VIEWS; ++i)
        if (g_slots[i].view)
            play(g_slots[i].view, gtk_entry_get_text(GTK_ENTRY(g_entry)), gtk_entry_get_text(GTK_ENTRY(g_password)));
}

static void on_stop(GtkButton* button, gpointer user) {
    (void)button;
    (void)user;
    for (int i = 0; i < VIEWS; ++i)
        if (g_slots[i].view) call0(g_slots[i].view, "StopPlayVod");
}

/* The view paints its widget's window itself: GTK draws nothing there. */
static gboolean on_draw(GtkWidget* widget, cairo_t* cr, gpointer user) {
    (void)widget;
    (void)cr;
    (void)user;
    return TRUE;
}

static gboolean on_wakeup(gint fd, GIOCondition condition, gpointer user) {
    (void)fd;
    (void)condition;
    (void)user;
    quillet_dispatch();
    return G_SOURCE_CONTINUE;
}

static void on_destroy(GtkWidget* window, gpointer user) {
    (void)window;
    (void)user;
    for (int i = 0; i < VIEWS; ++i) {
        quillet_view_destroy(g_slots[i].view);
        g_slots[i].view = NULL;
    }
    gtk_main_quit();
}

static GtkWidget* make_area(void) {
    GtkWidget* area = gtk_drawing_area_new();
    gtk_widget_set_hexpand(area, TRUE);
    gtk_widget_set_vexpand(area, TRUE);
    gtk_widget_set_size_request(area, 160, 90);
    gtk_widget_set_app_paintable(area, TRUE);
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    gtk_widget_set_double_buffered(area, FALSE);
    G_GNUC_END_IGNORE_DEPRECATIONS
    g_signal_connect(area, "draw", G_CALLBACK(on_draw), NULL);
    return area;
}

int main(int argc, char** argv) {
    const char* url = "";
    gboolean playAtStart = FALSE;
    for (int i = 1; i < argc; ++i) {
        if (!strcmp(argv[i], "--url") && i + 1 < argc)
            url = argv[++i];
        else if (!strcmp(argv[i], "--play"))
            playAtStart = TRUE;
        else if (!strcmp(argv[i], "--events"))
            g_printEvents = TRUE;
        else if (!strcmp(argv[i], "--quit-at-end"))
            g_quitAtEnd = TRUE;
        else {
            fprintf(stderr, "usage: %s [--url TEXT] [--play] [--events] [--quit-at-end]\n", argv[0]);
            return 2;
        }
    }
    /* The views draw into X windows: the X11 backend, whatever the session. */
    gdk_set_allowed_backends("x11");
    gtk_init(&argc, &argv);

    GtkWidget* window = g_window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(window), "Quillet in GTK");
    gtk_window_set_default_size(GTK_WINDOW(window), 960, 600);
    g_signal_connect(window, "destroy", G_CALLBACK(on_destroy), NULL);

    GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 4);
    GtkWidget* bar = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 4);
    g_entry = gtk_entry_new();
    gtk_entry_set_text(GTK_ENTRY(g_entry), url);
    gtk_widget_set_hexpand(g_entry, TRUE);
    g_password = gtk_entry_new();
    gtk_entry_set_visibility(GTK_ENTRY(g_password), FALSE);
    gtk_entry_set_input_purpose(GTK_ENTRY(g_password), GTK_INPUT_PURPOSE_PASSWORD);
    gtk_entry_set_placeholder_text(GTK_ENTRY(g_password), "password");
    GtkWidget* playButton = gtk_button_new_with_label("Play");
    GtkWidget* stopButton = gtk_button_new_with_label("Stop");
    g_signal_connect(playButton, "clicked", G_CALLBACK(on_play), NULL);
    g_signal_connect(stopButton, "clicked", G_CALLBACK(on_stop), NULL);
    gtk_box_pack_start(GTK_BOX(bar), g_entry, TRUE, TRUE, 0);
    gtk_box_pack_start(GTK_BOX(bar), g_password, FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(bar), playButton, FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(bar), stopButton, FALSE, FALSE, 0);
    GtkWidget* grid = gtk_grid_new();
    gtk_grid_set_row_spacing(GTK_GRID(grid), 4);
    gtk_grid_set_column_spacing(GTK_GRID(grid), 4);
    for (int i = 0; i < VIEWS; ++i) {
        g_slots[i].number = i + 1;
        g_slots[i].area = make_area();
        gtk_grid_attach(GTK_GRID(grid), g_slots[i].area, i % 2, i / 2, 1, 1);
    }
    gtk_box_pack_start(GTK_BOX(box), bar, FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(box), grid, TRUE, TRUE, 0);
    gtk_container_add(GTK_CONTAINER(window), box);
    gtk_widget_show_all(window);

    /* Each view fills its widget's own native X window. GTK buffers its X
     * requests: the windows exist on the server, where the views look them
     * up, only once they are flushed. */
    for (int i = 0; i < VIEWS; ++i) {
        if (!gdk_window_ensure_native(gtk_widget_get_window(g_slots[i].area))) {
            fprintf(stderr, "view %d: no native window\n", i + 1);
            return 1;
        }
    }
    gdk_display_sync(gdk_display_get_default());
    for (int i = 0; i < VIEWS; ++i) {
        GdkWindow* native = gtk_widget_get_window(g_slots[i].area);
        g_slots[i].view = quillet_view_create_x11(GDK_WINDOW_XID(native));
        if (!g_slots[i].view) {
            fprintf(stderr, "view %d: %s\n", i + 1, quillet_last_error());
            return 1;
        }
        quillet_view_set_event_callback(g_slots[i].view, on_event, &g_slots[i]);
    }
    g_unix_fd_add(quillet_wakeup_fd(), G_IO_IN, on_wakeup, NULL);

    if (g_printEvents) {
        printf("window 0x%lx\n", (unsigned long)GDK_WINDOW_XID(gtk_widget_get_window(window)));
        for (int i = 0; i < VIEWS; ++i)
            printf("view %d 0x%lx\n", i + 1, (unsigned long)GDK_WINDOW_XID(gtk_widget_get_window(g_slots[i].area)));
        fflush(stdout);
    }
    if (playAtStart) on_play(NULL, NULL);
    gtk_main();
    return 0;
}
