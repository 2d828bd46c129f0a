/* floorwalk: the least work a tool summing apparent sizes must do.
 *
 *   floorwalk [-j THREADS] [-r REPORT] DIR
 *
 * Per directory: openat() relative to its parent's descriptor (O_DIRECTORY,
 * O_NOFOLLOW), getdents64 into a 64 KiB buffer until it returns 0, close.
 * Per entry that is not a directory: one statx() of size, type, inode and
 * link count, without following links. An entry of unknown type is stat'ed
 * and walked into when it turns out to be a directory. Directories are never
 * stat'ed, links never followed, hard links never de-duplicated, nothing is
 * kept: this is the floor of the system calls, not a tool.
 *
 * -j THREADS  walkers sharing one stack of pending directories (default 1,
 *             which runs without any thread or lock)
 * -r REPORT   after the walk, copy the file REPORT to standard output in
 *             64 KiB writes: the floor of a program that must also print a
 *             report of that size. A pipe of the usual 64 KiB gets four
 *             times that room first, as dirgauge gives it.
 *
 * Prints one line of totals (key=value); exit status 1 when an entry could
 * not be opened or stat'ed, 2 on a usage or resource error.
 *
 * Build: cc -O2 -pthread -o floorwalk floorwalk.c
 */
#define _GNU_SOURCE
#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
#include <stdatomic.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

enum { BLOCK = 64 * 1024 };

struct dirent64_raw {
    uint64_t ino;
    int64_t off;
    unsigned short reclen;
    unsigned char type;
    char name[];
};

/* An open directory whose children are still to be opened relative to it.
 * It is closed when the last of them has been opened. */
struct open_dir {
    int fd;
    atomic_int holders;
};

struct pending {
    struct open_dir *parent;
    char *name;
};

struct totals {
    uint64_t bytes, reg_bytes, dirs, reg, symlinks, other, errors;
};

/* The pending directories, last in first out, shared by all walkers. */
static struct {
    struct pending *items;
    size_t count, capacity;
    size_t busy; /* walkers inside a directory: they may still push */
    int threaded;
    pthread_mutex_t lock;
    pthread_cond_t changed;
} work = {.lock = PTHREAD_MUTEX_INITIALIZER, .changed = PTHREAD_COND_INITIALIZER};

static void fail(const char *what)
{
    perror(what);
    exit(2);
}

static void *grow(void *items, size_t *capacity, size_t need, size_t size)
{
    if (need <= *capacity)
        return items;
    while (*capacity < need)
        *capacity = *capacity ? *capacity * 2 : 256;
    items = realloc(items, *capacity * size);
    if (!items)
        fail("realloc");
    return items;
}

static void release(struct open_dir *dir)
{
    if (atomic_fetch_sub_explicit(&dir->holders, 1, memory_order_acq_rel) == 1) {
        close(dir->fd);
        free(dir);
    }
}

static void push_all(const struct pending *batch, size_t n)
{
    if (work.threaded)
        pthread_mutex_lock(&work.lock);
    work.items = grow(work.items, &work.capacity, work.count + n, sizeof *batch);
    memcpy(work.items + work.count, batch, n * sizeof *batch);
    work.count += n;
    if (work.threaded) {
        pthread_cond_broadcast(&work.changed);
        pthread_mutex_unlock(&work.lock);
    }
}

static int is_dot_or_dotdot(const char *name)
{
    return name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0));
}

/* Counts one entry that is not known to be a directory; 1 if it is one. */
static int count_entry(int dir_fd, const char *name, struct totals *sum)
{
    struct statx sx;
    if (statx(dir_fd, name, AT_SYMLINK_NOFOLLOW | AT_STATX_DONT_SYNC,
              STATX_SIZE | STATX_TYPE | STATX_INO | STATX_NLINK, &sx) != 0) {
        sum->errors++;
        return 0;
    }
    if (S_ISDIR(sx.stx_mode))
        return 1;
    sum->bytes += sx.stx_size;
    if (S_ISREG(sx.stx_mode)) {
        sum->reg++;
        sum->reg_bytes += sx.stx_size;
    } else if (S_ISLNK(sx.stx_mode)) {
        sum->symlinks++;
    } else {
        sum->other++;
    }
    return 0;
}

struct walker {
    pthread_t thread;
    struct totals sum;
    char *buffer;
    struct pending *children;
    size_t children_capacity;
};

/* Reads one buffer of entries; queues its subdirectories. 0 at the end. */
static long read_some(struct walker *w, struct open_dir *self)
{
    long got = syscall(SYS_getdents64, self->fd, w->buffer, BLOCK);
    if (got < 0)
        w->sum.errors++;
    size_t found = 0;
    for (long at = 0; at < got;) {
        const struct dirent64_raw *entry = (const void *)(w->buffer + at);
        at += entry->reclen;
        if (is_dot_or_dotdot(entry->name))
            continue;
        if (entry->type != DT_DIR && !count_entry(self->fd, entry->name, &w->sum))
            continue;
        w->children = grow(w->children, &w->children_capacity, found + 1, sizeof *w->children);
        w->children[found].parent = self;
        w->children[found].name = strdup(entry->name);
        if (!w->children[found].name)
            fail("strdup");
        found++;
    }
    if (found) {
        atomic_fetch_add_explicit(&self->holders, (int)found, memory_order_relaxed);
        push_all(w->children, found);
    }
    return got > 0 ? got : 0;
}

static void walk_one(struct walker *w, struct pending item)
{
    int fd = openat(item.parent->fd, item.name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    release(item.parent);
    free(item.name);
    if (fd < 0) {
        w->sum.errors++;
        return;
    }
    w->sum.dirs++;
    struct open_dir *self = malloc(sizeof *self);
    if (!self)
        fail("malloc");
    self->fd = fd;
    atomic_init(&self->holders, 1);
    while (read_some(w, self) > 0) {
    }
    release(self);
}

/* Takes the next directory; 0 when none is left and nobody can add one. */
static int take(struct pending *item)
{
    pthread_mutex_lock(&work.lock);
    while (work.count == 0 && work.busy > 0)
        pthread_cond_wait(&work.changed, &work.lock);
    int got = work.count > 0;
    if (got) {
        *item = work.items[--work.count];
        work.busy++;
    } else {
        pthread_cond_broadcast(&work.changed);
    }
    pthread_mutex_unlock(&work.lock);
    return got;
}

static void done_with_one(void)
{
    pthread_mutex_lock(&work.lock);
    if (--work.busy == 0 && work.count == 0)
        pthread_cond_broadcast(&work.changed);
    pthread_mutex_unlock(&work.lock);
}

static void *walker_main(void *arg)
{
    struct walker *w = arg;
    struct pending item;
    while (take(&item)) {
        walk_one(w, item);
        done_with_one();
    }
    return NULL;
}

static void walk(struct walker *walkers, int threads)
{
    for (int i = 0; i < threads; i++)
        if (!(walkers[i].buffer = malloc(BLOCK)))
            fail("malloc");
    if (threads == 1) {
        while (work.count > 0)
            walk_one(&walkers[0], work.items[--work.count]);
        return;
    }
    work.threaded = 1;
    for (int i = 0; i < threads; i++)
        if (pthread_create(&walkers[i].thread, NULL, walker_main, &walkers[i]) != 0)
            fail("pthread_create");
    for (int i = 0; i < threads; i++)
        pthread_join(walkers[i].thread, NULL);
}

/* Copies the report to standard output in whole 64 KiB writes. */
static void copy_report(const char *path, char *buffer)
{
    if (fcntl(STDOUT_FILENO, F_GETPIPE_SZ) == 65536)
        fcntl(STDOUT_FILENO, F_SETPIPE_SZ, 4 * 65536);
    int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        fail(path);
    for (;;) {
        size_t filled = 0;
        ssize_t got;
        while (filled < BLOCK && (got = read(fd, buffer + filled, BLOCK - filled)) > 0)
            filled += (size_t)got;
        if (filled == 0)
            break;
        for (size_t sent = 0; sent < filled;) {
            ssize_t put = write(STDOUT_FILENO, buffer + sent, filled - sent);
            if (put < 0)
                fail("write");
            sent += (size_t)put;
        }
        if (filled < BLOCK)
            break;
    }
    close(fd);
}

/* Many parents can be held open at once on a wide tree. */
static void raise_descriptor_limit(void)
{
    struct rlimit limit;
    if (getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < limit.rlim_max) {
        limit.rlim_cur = limit.rlim_max;
        setrlimit(RLIMIT_NOFILE, &limit);
    }
}

static void usage(const char *program)
{
    fprintf(stderr, "usage: %s [-j THREADS] [-r REPORT] DIR\n", program);
    exit(2);
}

int main(int argc, char **argv)
{
    int threads = 1;
    const char *report = NULL;
    for (int opt; (opt = getopt(argc, argv, "j:r:")) != -1;) {
        if (opt == 'j')
            threads = atoi(optarg);
        else if (opt == 'r')
            report = optarg;
        else
            usage(argv[0]);
    }
    if (optind != argc - 1 || threads < 1)
        usage(argv[0]);
    raise_descriptor_limit();

    /* The root is opened relative to the working directory, through a
     * stand-in parent that is never released to zero. */
    static struct open_dir cwd = {.fd = AT_FDCWD, .holders = 2};
    struct pending root = {&cwd, strdup(argv[optind])};
    push_all(&root, 1);

    struct walker *walkers = calloc((size_t)threads, sizeof *walkers);
    if (!walkers)
        fail("calloc");
    walk(walkers, threads);

    struct totals sum = {0};
    for (int i = 0; i < threads; i++) {
        const struct totals *t = &walkers[i].sum;
        sum.bytes += t->bytes;
        sum.reg_bytes += t->reg_bytes;
        sum.dirs += t->dirs;
        sum.reg += t->reg;
        sum.symlinks += t->symlinks;
        sum.other += t->other;
        sum.errors += t->errors;
    }
    if (report)
        copy_report(report, walkers[0].buffer);
    printf("bytes=%llu reg_bytes=%llu dirs=%llu reg=%llu symlinks=%llu other=%llu errors=%llu\n",
           (unsigned long long)sum.bytes, (unsigned long long)sum.reg_bytes,
           (unsigned long long)sum.dirs, (unsigned long long)sum.reg,
           (unsigned long long)sum.symlinks, (unsigned long long)sum.other,
           (unsigned long long)sum.errors);
    return sum.errors ? 1 : 0;
}
