/* The gateway session as the ICAP service (C) calls it. Every function catches what the
 * C++ side could throw: no exception leaves this interface.
 *
 * Call order in one c-icap child process:
 *   hixgate_open (after the fork) -> hixgate_decide ... (any worker thread) ->
 *   hixgate_reload (any time) -> hixgate_close (at the child's end).
 * Every answer of hixgate_decide is freed with hixgate_answer_free. */
#ifndef HIXGATE_H
#define HIXGATE_H

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct hixgate_session hixgate_session;
typedef struct hixgate_answer hixgate_answer;

/* Opens the host session of the host configuration file with `modules` module objects
 * (decisions that may run at once in this process); NULL with a reason in error. */
hixgate_session *hixgate_open(const char *config_path, unsigned modules, char *error, size_t error_size);
/* Re-reads the host configuration into a fresh session; 0 on success, -1 (old session kept). */
int hixgate_reload(hixgate_session *session, char *error, size_t error_size);
void hixgate_close(hixgate_session *session);
/* The current policy's tag (16 hexadecimal digits and a NUL: 17 bytes); "" without session. */
void hixgate_policy_tag(const hixgate_session *session, char *tag, size_t tag_size);
/* The tag of a host configuration file read now; -1 when it cannot be read. */
int hixgate_file_tag(const char *config_path, char *tag, size_t tag_size);

/* Decides one request: lines[0] the request line, then the header lines (no line ends);
 * the body is either in memory (body, body_length) or, when body_fd >= 0, the first
 * body_length bytes of that file. A NULL session refuses. Never NULL unless out of memory. */
hixgate_answer *hixgate_decide(hixgate_session *session, const char *const *lines, size_t count,
                               const char *body, size_t body_length, int body_fd);
/* The same for a body that lies at buffer + head_room (buffer may be NULL when body_length
 * is 0): the request head is written into the head room just before the body and the module
 * reads the request where it lies. */
hixgate_answer *hixgate_decide_in_place(hixgate_session *session, const char *const *lines, size_t count,
                                        char *buffer, size_t head_room, size_t body_length);
/* The head room hixgate_decide_in_place needs for these head lines and any body of up to
 * max_length bytes; 0 when the head cannot be framed. */
size_t hixgate_head_room(const char *const *lines, size_t count, unsigned long long max_length);
/* The memory the request bodies of this process may hold together (0 until set). */
void hixgate_set_body_memory(hixgate_session *session, size_t bytes);
/* The hosts file the destination's name is looked up in before DNS (default /etc/hosts). */
void hixgate_set_hosts_file(hixgate_session *session, const char *path);
/* 1 when `bytes` more of body memory fit and are now reserved; 0 (also without a session). */
int hixgate_reserve_body(hixgate_session *session, size_t bytes);
/* Returns body memory reserved before. */
void hixgate_release_body(hixgate_session *session, size_t bytes);
/* A refusal answer with the given reason (for a body above the bound and the like). */
hixgate_answer *hixgate_refusal(const char *reason, const char *text);

int hixgate_answer_verdict(const hixgate_answer *answer);   /* 0, 1, 2 */
int hixgate_answer_refused(const hixgate_answer *answer);   /* 1: answer with the page */
const char *hixgate_answer_page(const hixgate_answer *answer, size_t *length);
const char *hixgate_answer_reason(const hixgate_answer *answer);
void hixgate_answer_free(hixgate_answer *answer);

#ifdef __cplusplus
}
#endif

#endif
