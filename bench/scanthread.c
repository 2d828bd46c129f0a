/* What dirgauge's scan thread costs, measured from inside the process.
 *
 *   DIRGAUGE_SCAN_STATS=out.json LD_PRELOAD=./scanthread.so dirgauge TREE
 *
 * Preloaded, this library wraps pthread_create. The first thread the main
 * thread starts is the one dirgauge runs its scan and its report on (the
 * read-ahead workers are started from that thread, not from main). For that
 * thread alone it counts, from its start to its first write to standard
 * output (the scan: the report's header is shorter than a block, so nothing
 * reaches the host before the tree is complete) and from there to its end
 * (the report's writing):
 *
 *   - CPU time of the thread (CLOCK_THREAD_CPUTIME_ID), and its user and
 *     system parts (getrusage RUSAGE_THREAD, in coarser ticks): on-CPU time
 *     only, time spent asleep waiting for a worker is not in it; it depends
 *     on the machine's load and caches;
 *   - directories and files it opened itself (openat): those no worker had
 *     read ahead of it;
 *   - allocations (malloc, calloc, realloc, aligned forms; operator new
 *     comes through malloc) and frees: independent of load;
 *   - user-space instructions and cycles of the thread, where the host
 *     gives hardware counters (perf_event_open); otherwise the reason.
 *
 * When the thread returns, one line of JSON goes to DIRGAUGE_SCAN_STATS.
 */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <linux/perf_event.h>
#include <pthread.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <stdarg.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

extern void *__libc_malloc(size_t);
extern void *__libc_calloc(size_t, size_t);
extern void *__libc_realloc(void *, size_t);
extern void *__libc_memalign(size_t, size_t);
extern void __libc_free(void *);

#define TLS __thread __attribute__((tls_model("initial-exec")))

struct phase {
    uint64_t cpu_ns, user_ns, system_ns, allocs, frees, opens, instructions, cycles;
};

static TLS int on_scan;           /* this thread is the scan thread */
static TLS int scan_wrote;        /* it has written to standard output */
static TLS uint64_t allocs, frees, opens;
static TLS struct phase at_first_write;
static TLS int counter_fd[2] = {-1, -1};
static TLS char counter_error[96];

static pthread_t main_thread;
static int scan_thread_started;

__attribute__((constructor)) static void remember_main(void) { main_thread = pthread_self(); }

static void count_alloc(void) { if (on_scan) ++allocs; }
void *malloc(size_t n) { count_alloc(); return __libc_malloc(n); }
void *calloc(size_t n, size_t m) { count_alloc(); return __libc_calloc(n, m); }
void *realloc(void *p, size_t n) { count_alloc(); return __libc_realloc(p, n); }
void *memalign(size_t a, size_t n) { count_alloc(); return __libc_memalign(a, n); }
void *aligned_alloc(size_t a, size_t n) { count_alloc(); return __libc_memalign(a, n); }
int posix_memalign(void **out, size_t a, size_t n) {
    count_alloc();
    void *p = __libc_memalign(a, n);
    if (p == NULL) return ENOMEM;
    *out = p;
    return 0;
}
void free(void *p) {
    if (on_scan && p != NULL) ++frees;
    __libc_free(p);
}

static int open_counter(uint64_t config, int group) {
    struct perf_event_attr attr;
    memset(&attr, 0, sizeof attr);
    attr.size = sizeof attr;
    attr.type = PERF_TYPE_HARDWARE;
    attr.config = config;
    attr.exclude_kernel = 1;
    attr.exclude_hv = 1;
    return (int)syscall(SYS_perf_event_open, &attr, 0, -1, group, 0);
}

static void start_counters(void) {
    counter_fd[0] = open_counter(PERF_COUNT_HW_INSTRUCTIONS, -1);
    if (counter_fd[0] >= 0) counter_fd[1] = open_counter(PERF_COUNT_HW_CPU_CYCLES, counter_fd[0]);
    if (counter_fd[0] < 0 || counter_fd[1] < 0) {
        snprintf(counter_error, sizeof counter_error, "no hardware counters (perf_event_open: %s)",
                 strerror(errno));
    }
}

static uint64_t read_counter(int fd) {
    uint64_t value = 0;
    if (fd < 0 || read(fd, &value, sizeof value) != (ssize_t)sizeof value) return 0;
    return value;
}

static uint64_t ns_of(struct timeval tv) { return (uint64_t)tv.tv_sec * 1000000000u + (uint64_t)tv.tv_usec * 1000u; }

static struct phase now(void) {
    struct timespec ts;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    struct rusage usage;
    memset(&usage, 0, sizeof usage);
    getrusage(RUSAGE_THREAD, &usage);
    struct phase p = {(uint64_t)ts.tv_sec * 1000000000u + (uint64_t)ts.tv_nsec, ns_of(usage.ru_utime),
                      ns_of(usage.ru_stime), allocs, frees, opens,
                      read_counter(counter_fd[0]), read_counter(counter_fd[1])};
    return p;
}

static int counted_openat(int dir_fd, const char *path, int flags, mode_t mode) {
    if (on_scan) ++opens;
    return (int)syscall(SYS_openat, dir_fd, path, flags, mode);
}

/* Built with large-file interfaces, programs call openat64. */
#define OPENAT(name)                                            \
    int name(int dir_fd, const char *path, int flags, ...) {    \
        mode_t mode = 0;                                        \
        if (flags & (O_CREAT | O_TMPFILE)) {                    \
            va_list args;                                       \
            va_start(args, flags);                              \
            mode = va_arg(args, mode_t);                        \
            va_end(args);                                       \
        }                                                       \
        return counted_openat(dir_fd, path, flags, mode);       \
    }
OPENAT(openat)
OPENAT(openat64)

ssize_t write(int fd, const void *data, size_t size) {
    if (on_scan && fd == 1 && !scan_wrote) {
        scan_wrote = 1;
        at_first_write = now();
    }
    return syscall(SYS_write, fd, data, size);
}

static void put_phase(FILE *out, const char *name, struct phase from, struct phase to) {
    fprintf(out, "\"%s\": {\"cpu_ns\": %llu, \"user_ns\": %llu, \"system_ns\": %llu, \"allocs\": %llu, "
            "\"frees\": %llu, \"opens\": %llu", name,
            (unsigned long long)(to.cpu_ns - from.cpu_ns), (unsigned long long)(to.user_ns - from.user_ns),
            (unsigned long long)(to.system_ns - from.system_ns), (unsigned long long)(to.allocs - from.allocs),
            (unsigned long long)(to.frees - from.frees), (unsigned long long)(to.opens - from.opens));
    if (counter_error[0] == '\0') {
        fprintf(out, ", \"instructions\": %llu, \"cycles\": %llu",
                (unsigned long long)(to.instructions - from.instructions),
                (unsigned long long)(to.cycles - from.cycles));
    }
    fputs("}", out);
}

static void report(struct phase start, struct phase end) {
    const char *path = getenv("DIRGAUGE_SCAN_STATS");
    if (path == NULL) return;
    on_scan = 0;  /* the report's own allocations are not the thread's */
    FILE *out = fopen(path, "w");
    if (out == NULL) return;
    struct phase scan_end = scan_wrote ? at_first_write : end;
    fputs("{", out);
    put_phase(out, "scan", start, scan_end);
    fputs(", ", out);
    put_phase(out, "report", scan_end, end);
    if (counter_error[0] != '\0') fprintf(out, ", \"counters\": \"%s\"", counter_error);
    fputs("}\n", out);
    fclose(out);
}

struct start {
    void *(*body)(void *);
    void *argument;
};

static void *run_scan_thread(void *raw) {
    struct start start = *(struct start *)raw;
    __libc_free(raw);
    start_counters();
    on_scan = 1;
    struct phase begin = now();
    void *result = start.body(start.argument);
    report(begin, now());
    return result;
}

typedef int create_fn(pthread_t *, const pthread_attr_t *, void *(*)(void *), void *);

int pthread_create(pthread_t *thread, const pthread_attr_t *attr, void *(*body)(void *), void *argument) {
    static create_fn *real;
    if (real == NULL) real = (create_fn *)dlsym(RTLD_NEXT, "pthread_create");
    if (!pthread_equal(pthread_self(), main_thread) || __atomic_exchange_n(&scan_thread_started, 1, __ATOMIC_SEQ_CST)) {
        return real(thread, attr, body, argument);
    }
    struct start *start = __libc_malloc(sizeof *start);
    if (start == NULL) return EAGAIN;
    start->body = body;
    start->argument = argument;
    const int status = real(thread, attr, run_scan_thread, start);
    if (status != 0) {
        /* dirgauge tries again with a smaller stack: that thread is the scan's */
        __libc_free(start);
        __atomic_store_n(&scan_thread_started, 0, __ATOMIC_SEQ_CST);
    }
    return status;
}
