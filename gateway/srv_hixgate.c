/* hixgate: the upload control as a c-icap REQMOD service.
 *
 * c-icap calls a service in this order (service.h):
 *   init_service (main process, before the configuration's service directives are read)
 *   -> post_init_service (main process, directives known)
 *   -> child start command (each child process, after the fork: the module session opens)
 *   -> per request: init_request_data -> check_preview -> service_io ... ->
 *      end_of_data -> service_io (writing the answer) ... -> release_request_data
 *   -> close_service.
 *
 * Each request's head and body are collected and handed to the module as a captured
 * request. A body is kept in one buffer with room before it for the request head, so that
 * the module reads the request where it lies, while its room fits what is left of the
 * process's body memory (hixgate.BodyMemory); else it goes into a c-icap cached file, which
 * spills into c-icap's temporary folder above c-icap's MaxMemObject. The decision is taken
 * in the preview when the preview holds the whole body, else at the end of the data.
 * Allowed: 204 when the client allows it, else the request echoed, the body written straight
 * to the connection in large chunks (see send_body_directly). Forbidden, unreadable, above
 * the body bound or without a module: a 403 page. */
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <fcntl.h>
#include <unistd.h>

#include <c_icap/body.h>
#include <c_icap/c-icap.h>
#include <c_icap/commands.h>
#include <c_icap/debug.h>
#include <c_icap/header.h>
#include <c_icap/request.h>
#include <c_icap/service.h>
#include <c_icap/simple_api.h>

#include "hixgate.h"

#define HIXGATE_TAG_SIZE 17

/* Settings (c-icap.conf: "hixgate.<name> value"). */
static char *host_config_path = NULL;     /* hixgate.HostConfig */
static char *library_folder = NULL;       /* hixgate.LibraryFolder */
static ci_off_t max_body_size = 64 * 1024 * 1024; /* hixgate.MaxBodySize */
static int module_objects = 4;            /* hixgate.ModuleObjects */
static int send_timeout = 60;             /* hixgate.SendTimeout */
static ci_off_t body_memory = 256 * 1024 * 1024; /* hixgate.BodyMemory */
static char *hosts_file = NULL;             /* hixgate.HostsFile */

static struct ci_conf_entry conf_table[] = {
    {"HostConfig", &host_config_path, ci_cfg_set_str, "The stand-alone host's configuration file"},
    {"LibraryFolder", &library_folder, ci_cfg_set_str, "Folder of the module and the host framework libraries"},
    {"MaxBodySize", &max_body_size, ci_cfg_size_off, "Largest request body decided; a larger one is refused"},
    {"ModuleObjects", &module_objects, ci_cfg_set_int, "Module objects per child process (decisions at once)"},
    {"SendTimeout", &send_timeout, ci_cfg_set_int, "Seconds a full connection may hold up sending an allowed body back"},
    {"BodyMemory", &body_memory, ci_cfg_size_off, "Memory the bodies held by one child process may take together"},
    {"HostsFile", &hosts_file, ci_cfg_set_str, "Hosts file looked at before DNS when a destination is resolved"},
    {NULL, NULL, NULL, NULL}};

/* The service's state in this process. */
static ci_service_xdata_t *service_xdata = NULL;
static hixgate_session *session = NULL;
static int session_tried = 0;
static ci_thread_mutex_t session_lock;

struct hixgate_request {
    /* The body in memory: mem holds head_room bytes for the request head, then room for
     * mem_size body bytes, mem_used of them stored and mem_sent sent back. */
    char *mem;
    size_t head_room;
    size_t mem_want;    /* the first allocation's room (the declared length when it fits) */
    size_t mem_size;
    size_t mem_used;
    size_t mem_sent;
    int storing;        /* head room and first size chosen */
    hixgate_session *budget; /* the session whose body memory holds `reserved` bytes for mem */
    size_t reserved;
    /* The body once it outgrew memory. */
    ci_cached_file_t *body;
    ci_off_t received;
    int over_bound;
    int write_failed;
    int decided;
    hixgate_answer *answer;
    size_t page_sent;
    /* When the body's first and last bytes arrived, the decision began and ended, and the
     * body was sent back (microseconds, CLOCK_MONOTONIC), for the timing line. */
    int64_t first_byte, last_byte, decide_start, decide_end, sent;
};

/* The body is sent back in pieces of this size when it lies in the spill file. */
#define HIXGATE_SEND_PIECE (256 * 1024)
/* The first room for a body of undeclared length; it doubles as the body grows. */
#define HIXGATE_FIRST_ROOM (64 * 1024)
/* Bodies at least this large get a timing line in the server log at debug level 2. */
#define HIXGATE_TIMING_BODY (64 * 1024)

static int64_t now_us(void) {
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (int64_t)t.tv_sec * 1000000 + t.tv_nsec / 1000;
}

static void set_istag(const char *tag) {
    char istag[CI_SERVICE_ISTAG_SIZE + 1];
    snprintf(istag, sizeof istag, "hx-%.16s", tag && *tag ? tag : "none");
    ci_service_set_istag(service_xdata, istag);
}

static void open_session(void) {
    char error[512] = "";
    ci_thread_mutex_lock(&session_lock);
    if (!session_tried) {
        session_tried = 1;
        session = hixgate_open(host_config_path ? host_config_path : "",
                               module_objects > 0 ? (unsigned)module_objects : 1u, error, sizeof error);
        if (session) {
            char tag[HIXGATE_TAG_SIZE];
            hixgate_set_body_memory(session, body_memory > 0 ? (size_t)body_memory : 0);
            if (hosts_file && *hosts_file) hixgate_set_hosts_file(session, hosts_file);
            hixgate_policy_tag(session, tag, sizeof tag);
            set_istag(tag);
            ci_debug_printf(3, "hixgate: module session open (policy %s)\n", tag);
        } else {
            ci_debug_printf(1, "hixgate: the module cannot be loaded, every request is refused: %s\n", error);
        }
    }
    ci_thread_mutex_unlock(&session_lock);
}

static void child_start(const char *name, int type, void *data) {
    int null_fd;
    (void)name; (void)type; (void)data;
    /* The host framework prints each pop-up description on standard output: nothing that
     * belongs in c-icap's output. */
    null_fd = open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (null_fd >= 0) {
        fflush(stdout);
        dup2(null_fd, 1);
        close(null_fd);
    }
    open_session();
}

static void reload_command(const char *name, int type, const char **argv) {
    char error[512] = "";
    (void)name; (void)type; (void)argv;
    ci_thread_mutex_lock(&session_lock);
    if (!session) {
        session_tried = 0;
        ci_thread_mutex_unlock(&session_lock);
        open_session();
        return;
    }
    if (hixgate_reload(session, error, sizeof error) == 0) {
        char tag[HIXGATE_TAG_SIZE];
        hixgate_policy_tag(session, tag, sizeof tag);
        set_istag(tag);
        ci_debug_printf(3, "hixgate: policy reloaded (%s)\n", tag);
    } else {
        ci_debug_printf(1, "hixgate: reload failed, the previous policy stays: %s\n", error);
    }
    ci_thread_mutex_unlock(&session_lock);
}

static int hixgate_init_service(ci_service_xdata_t *srv_xdata, struct ci_server_conf *server_conf) {
    (void)server_conf;
    service_xdata = srv_xdata;
    ci_thread_mutex_init(&session_lock);
    ci_service_set_xopts(srv_xdata, CI_XCLIENTIP);
    ci_service_enable_204(srv_xdata);
    ci_service_set_transfer_preview(srv_xdata, "*");
    /* Defaults; c-icap's own "hixgate.PreviewSize" and "hixgate.MaxConnections" directives,
     * read after this hook, override them. */
    ci_service_set_preview(srv_xdata, 8192);
    ci_service_set_max_connections(srv_xdata, 128);
    ci_command_register_action("hixgate:child_start", CI_CMD_CHILD_START, NULL, child_start);
    ci_command_register_ctl_cmd("hixgate:reload", CI_CMD_CHILDS_PROC, reload_command);
    return CI_OK;
}

static int hixgate_post_init_service(ci_service_xdata_t *srv_xdata, struct ci_server_conf *server_conf) {
    char tag[HIXGATE_TAG_SIZE];
    (void)server_conf;
    (void)srv_xdata;
    /* The service's directives are read after init_service: they are known here. */
    if (library_folder && *library_folder) setenv("HIX_LIBRARY_FOLDER", library_folder, 1);
    if (hixgate_file_tag(host_config_path ? host_config_path : "", tag, sizeof tag) == 0) {
        set_istag(tag);
    } else {
        set_istag("unreadable");
        ci_debug_printf(1, "hixgate: host configuration %s cannot be read\n",
                        host_config_path ? host_config_path : "(hixgate.HostConfig not set)");
    }
    return CI_OK;
}

static void hixgate_close_service(void) {
    ci_thread_mutex_lock(&session_lock);
    hixgate_close(session);
    session = NULL;
    session_tried = 0;
    ci_thread_mutex_unlock(&session_lock);
}

static void *hixgate_init_request_data(ci_request_t *req) {
    struct hixgate_request *r = calloc(1, sizeof *r);
    (void)req;
    if (!r) return NULL;
    if (!session_tried) open_session();
    return r;
}

static void hixgate_release_request_data(void *data) {
    struct hixgate_request *r = data;
    if (!r) return;
    if (r->received >= HIXGATE_TIMING_BODY && r->decide_end)
        ci_debug_printf(2, "hixgate: timing: %lld body bytes, received in %lld us, decided in %lld us, sent back in %lld us\n",
                        (long long)r->received, (long long)(r->last_byte - r->first_byte),
                        (long long)(r->decide_end - r->decide_start),
                        (long long)(r->sent ? r->sent - r->decide_end : 0));
    if (r->body) ci_cached_file_destroy(r->body);
    free(r->mem);
    hixgate_release_body(r->budget, r->reserved);
    hixgate_answer_free(r->answer);
    free(r);
}

/* Frees the body's memory and returns its room to the budget. */
static void drop_memory(struct hixgate_request *r) {
    free(r->mem);
    r->mem = NULL;
    r->mem_size = r->mem_used = 0;
    hixgate_release_body(r->budget, r->reserved);
    r->reserved = 0;
}

/* Chooses the head room (from the encapsulated head) and the first room for the body (its
 * declared length when that is within the bound). */
static void start_store(struct hixgate_request *r, ci_request_t *req) {
    ci_headers_list_t *heads = ci_http_request_headers(req);
    ci_off_t declared = ci_http_content_length(req);
    r->storing = 1;
    if (heads && heads->used > 0)
        r->head_room = hixgate_head_room((const char *const *)heads->headers, (size_t)heads->used,
                                         (unsigned long long)(max_body_size > 0 ? max_body_size : 0));
    if (declared > 0 && declared <= max_body_size) r->mem_want = (size_t)declared;
}

/* Moves the body from memory into a cached file: 0, or -1. */
static int spill(struct hixgate_request *r) {
    r->body = ci_cached_file_new(0);
    if (!r->body) return -1;
    if (r->mem_used > 0 && ci_cached_file_write(r->body, r->mem + r->head_room, (int)r->mem_used, 0) < 0) return -1;
    drop_memory(r);
    return 0;
}

/* Makes room in memory for `need` body bytes (at most the bound), or spills the body when
 * the room does not fit the body memory left: 0, or -1. */
static int make_room(struct hixgate_request *r, size_t need) {
    size_t size, more;
    char *grown;
    if (need <= r->mem_size) return 0;
    size = r->mem_size ? r->mem_size * 2 : (r->mem_want ? r->mem_want : HIXGATE_FIRST_ROOM);
    while (size < need) size *= 2;
    if (size > (size_t)max_body_size) size = (size_t)max_body_size;
    more = r->head_room + size - r->reserved;
    if (!r->budget) r->budget = session;
    if (!hixgate_reserve_body(r->budget, more)) return spill(r);
    r->reserved += more;
    grown = realloc(r->mem, r->head_room + size);
    if (!grown) return -1;
    r->mem = grown;
    r->mem_size = size;
    return 0;
}

/* Stores body bytes up to the bound; above it the bytes are counted and dropped. */
static void store_body(struct hixgate_request *r, ci_request_t *req, const char *data, int len, int iseof) {
    if (len > 0 && !r->first_byte) r->first_byte = now_us();
    if (iseof && !r->last_byte) r->last_byte = now_us();
    if (len > 0) r->received += len;
    if (r->over_bound || r->write_failed) return;
    if (r->received > max_body_size) {
        r->over_bound = 1;
        if (r->body) ci_cached_file_destroy(r->body);
        r->body = NULL;
        drop_memory(r);
        return;
    }
    if (!r->storing) start_store(r, req);
    if (!r->body && len > 0 && make_room(r, r->mem_used + (size_t)len) != 0) {
        r->write_failed = 1;
        return;
    }
    if (r->body) {
        if (ci_cached_file_write(r->body, data, len > 0 ? len : 0, iseof) < 0) r->write_failed = 1;
    } else if (len > 0) {
        memcpy(r->mem + r->head_room + r->mem_used, data, (size_t)len);
        r->mem_used += (size_t)len;
    }
}

static void decide(struct hixgate_request *r, ci_request_t *req) {
    ci_headers_list_t *heads;
    const char *reason = NULL;
    if (r->decided) return;
    r->decided = 1;
    r->decide_start = now_us();
    heads = ci_http_request_headers(req);
    if (r->over_bound) {
        reason = "body above hixgate.MaxBodySize";
        r->answer = hixgate_refusal(reason, "This upload is larger than the gateway inspects, so it is not let through.");
    } else if (r->write_failed) {
        reason = "body could not be stored";
        r->answer = hixgate_refusal(reason, "This request cannot be inspected, so it is not let through.");
    } else if (!heads || heads->used < 1) {
        reason = "no encapsulated request head";
        r->answer = hixgate_refusal(reason, "This request cannot be inspected, so it is not let through.");
    } else if (r->body) {
        size_t length = (size_t)r->body->endpos;
        int fd = r->body->fd >= 0 ? r->body->fd : -1;
        r->answer = hixgate_decide(session, (const char *const *)heads->headers, (size_t)heads->used,
                                   fd >= 0 ? NULL : r->body->buf, length, fd);
    } else {
        r->answer = hixgate_decide_in_place(session, (const char *const *)heads->headers, (size_t)heads->used,
                                            r->mem, r->head_room, r->mem_used);
    }
    r->decide_end = now_us();
    if (!r->answer) {
        ci_debug_printf(1, "hixgate: out of memory while deciding\n");
        return;
    }
    if (hixgate_answer_refused(r->answer)) {
        const char *client = req->request_header ? ci_headers_value(req->request_header, "X-Client-IP") : NULL;
        ci_debug_printf(1, "hixgate: refused: %s (client %.64s)\n", hixgate_answer_reason(r->answer),
                        client ? client : "unknown");
    } else {
        ci_debug_printf(5, "hixgate: %s\n", hixgate_answer_reason(r->answer));
    }
    if (hixgate_answer_refused(r->answer)) {
        size_t page_length = 0;
        char line[64];
        hixgate_answer_page(r->answer, &page_length);
        ci_http_response_create(req, 1, 1);
        ci_http_response_add_header(req, "HTTP/1.1 403 Forbidden");
        ci_http_response_add_header(req, "Content-Type: text/html; charset=utf-8");
        snprintf(line, sizeof line, "Content-Length: %zu", page_length);
        ci_http_response_add_header(req, line);
        ci_http_response_add_header(req, "Cache-Control: no-store");
        ci_http_response_add_header(req, "Connection: close");
    }
}

static int refused(const struct hixgate_request *r) { return !r->answer || hixgate_answer_refused(r->answer); }

static int hixgate_check_preview(char *preview_data, int preview_data_len, ci_request_t *req) {
    struct hixgate_request *r = ci_service_data(req);
    if (!r) return CI_ERROR;
    if (!ci_req_hasbody(req)) {
        decide(r, req);
        if (!refused(r)) return CI_MOD_ALLOW204;
        ci_req_unlock_data(req);
        return CI_MOD_CONTINUE;
    }
    ci_req_lock_data(req);
    store_body(r, req, preview_data, preview_data_len, ci_req_hasalldata(req));
    if (ci_req_hasalldata(req)) {
        decide(r, req);
        if (!refused(r)) return CI_MOD_ALLOW204;
    }
    return CI_MOD_CONTINUE;
}

static int hixgate_end_of_data(ci_request_t *req) {
    struct hixgate_request *r = ci_service_data(req);
    if (!r) return CI_ERROR;
    if (!r->decided) decide(r, req);
    if (!refused(r) && !ci_req_sent_data(req) && ci_req_allow204(req)) return CI_MOD_ALLOW204;
    ci_req_unlock_data(req);
    return CI_MOD_DONE;
}

/* Writes all of data to the ICAP connection: 0, or -1 when the connection fails or stays
 * full for hixgate.SendTimeout seconds. */
static int write_all(ci_request_t *req, const char *data, size_t length) {
    while (length > 0) {
        size_t piece = length < HIXGATE_SEND_PIECE * 4 ? length : HIXGATE_SEND_PIECE * 4;
        int n = ci_connection_write(req->connection, (void *)data, piece, send_timeout > 0 ? send_timeout : 1);
        if (n <= 0) return -1;
        data += n;
        length -= (size_t)n;
        req->bytes_out += (uint64_t)n;
    }
    return 0;
}

/* c-icap hands the service one chunk buffer of about 4 KiB per call and writes each chunk
 * with a call of its own, which makes sending a large body back several times slower than
 * receiving it. True when c-icap has written everything before the body (the ICAP response
 * head and the encapsulated request head: it is in the body state with its chunk buffer
 * empty) and holds nothing of its own: the body may then go out as one chunk written here,
 * and c-icap writes the last chunk once the service reports the end. Anything else keeps to
 * c-icap's own chunks. */
static int may_send_directly(ci_request_t *req, const char *wbuf, const int *wlen) {
    return ci_req_sent_data(req) == SEND_BODY && wbuf == req->wbuf + EXTRA_CHUNK_SIZE &&
           (wlen == &req->remain_send_block_bytes || req->remain_send_block_bytes == 0);
}

/* Sends a body of `length` bytes (not 0) as one ICAP chunk, from memory (mem) or from the
 * spill file (fd): 0, or -1 on failure. */
static int send_body_directly(ci_request_t *req, const char *mem, int fd, size_t length) {
    char head[32];
    int head_length = snprintf(head, sizeof head, "%zx\r\n", length);
    if (write_all(req, head, (size_t)head_length) != 0) return -1;
    if (mem) {
        if (write_all(req, mem, length) != 0) return -1;
    } else {
        size_t done = 0;
        char *piece = malloc(HIXGATE_SEND_PIECE);
        if (!piece) return -1;
        while (done < length) {
            size_t want = length - done < HIXGATE_SEND_PIECE ? length - done : HIXGATE_SEND_PIECE;
            ssize_t n = pread(fd, piece, want, (off_t)done);
            if (n <= 0 || write_all(req, piece, (size_t)n) != 0) {
                free(piece);
                return -1;
            }
            done += (size_t)n;
        }
        free(piece);
    }
    if (write_all(req, "\r\n", 2) != 0) return -1;
    req->body_bytes_out += length;
    return 0;
}

static int hixgate_service_io(char *wbuf, int *wlen, char *rbuf, int *rlen, int iseof, ci_request_t *req) {
    struct hixgate_request *r = ci_service_data(req);
    if (!r) return CI_ERROR;
    if (rbuf && rlen) store_body(r, req, rbuf, *rlen, iseof);
    else if (iseof) store_body(r, req, NULL, 0, 1);
    if (wbuf && wlen) {
        if (!r->decided) {
            *wlen = 0;
        } else if (refused(r)) {
            size_t length = 0;
            const char *page = hixgate_answer_page(r->answer, &length);
            size_t left = length - r->page_sent;
            if (left == 0) {
                *wlen = CI_EOF;
            } else {
                size_t n = left < (size_t)*wlen ? left : (size_t)*wlen;
                memcpy(wbuf, page + r->page_sent, n);
                r->page_sent += n;
                *wlen = (int)n;
            }
        } else if (r->body && r->body->endpos > 0 && r->body->readpos == 0 && may_send_directly(req, wbuf, wlen)) {
            if (send_body_directly(req, r->body->fd >= 0 ? NULL : r->body->buf, r->body->fd,
                                   (size_t)r->body->endpos) != 0) {
                ci_debug_printf(1, "hixgate: sending the allowed body back failed\n");
                return CI_ERROR;
            }
            r->body->readpos = r->body->endpos;
            r->sent = now_us();
            *wlen = CI_EOF;
        } else if (r->body) {
            *wlen = ci_cached_file_read(r->body, wbuf, *wlen);
            if (*wlen == CI_EOF && !r->sent) r->sent = now_us();
        } else if (r->mem_sent == 0 && r->mem_used > 0 && may_send_directly(req, wbuf, wlen)) {
            if (send_body_directly(req, r->mem + r->head_room, -1, r->mem_used) != 0) {
                ci_debug_printf(1, "hixgate: sending the allowed body back failed\n");
                return CI_ERROR;
            }
            r->mem_sent = r->mem_used;
            r->sent = now_us();
            *wlen = CI_EOF;
        } else if (r->mem_sent < r->mem_used) {
            size_t left = r->mem_used - r->mem_sent;
            size_t room = *wlen > 0 ? (size_t)*wlen : 0;
            size_t n = left < room ? left : room;
            memcpy(wbuf, r->mem + r->head_room + r->mem_sent, n);
            r->mem_sent += n;
            *wlen = (int)n;
        } else {
            if (!r->sent) r->sent = now_us();
            *wlen = CI_EOF;
        }
    }
    return CI_OK;
}

CI_DECLARE_MOD_DATA ci_service_module_t service = {
    "hixgate",                       /* mod_name */
    "Web upload control (REQMOD)",   /* mod_short_descr */
    ICAP_REQMOD,                     /* mod_type */
    hixgate_init_service,            /* mod_init_service */
    hixgate_post_init_service,       /* mod_post_init_service */
    hixgate_close_service,           /* mod_close_service */
    hixgate_init_request_data,       /* mod_init_request_data */
    hixgate_release_request_data,    /* mod_release_request_data */
    hixgate_check_preview,           /* mod_check_preview_handler */
    hixgate_end_of_data,             /* mod_end_of_data_handler */
    hixgate_service_io,              /* mod_service_io */
    conf_table,                      /* mod_conf_table */
    NULL                             /* mod_data */
};
