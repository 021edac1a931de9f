// `peer decide`: the job of `webupload-host decide` over a folder of captured requests, done
// the plain way with Go's standard library, as the peer of bench/cli/decide-10k.sh.
//
//	peer decide [-sensitive FILE]... [-max-mb N] [-white-host NAME]... [-report FILE] [-log FILE] FOLDER...
//
// Each folder's regular files whose names do not start with a dot are read in name order,
// each whole from disk. A file is parsed as one HTTP request (net/http ReadRequest) and its
// multipart/form-data body part by part (mime/multipart, streamed); every file part is
// hashed (MD5) as it is read. A request is forbidden when a file is larger than the size
// limit (its reading stops there) or its MD5 is one of the sensitive documents', allowed
// otherwise; a request to a white-listed host is allowed without a look at its files' content.
// A request that cannot be parsed is forbidden; one that is not multipart is not decided.
// Per decided request: one audit record (a JSON line, one write to the report file kept
// open), one write of its log lines (one per file) to the log file kept open, and one line
// on standard output (name, verdict, files with their sizes, reason; buffered, as a table is).
package main

import (
	"bufio"
	"bytes"
	"crypto/md5"
	"encoding/hex"
	"encoding/json"
	"flag"
	"fmt"
	"io"
	"mime"
	"net"
	"net/http"
	"os"
	"path/filepath"
	"strings"
	"time"
)

type auditRecord struct {
	ReportTime int64  `json:"report_time"`
	FileName   string `json:"file_name"`
	UploadURL  string `json:"upload_url"`
	Result     int    `json:"result"`
}

type decider struct {
	digests   map[string]bool
	limit     int64 // bytes; 0: no limit
	whiteHost map[string]bool
	report    *os.File
	log       *os.File
	out       *bufio.Writer
	logLines  []byte
	allowed   int
	forbidden int
	skipped   int
}

// printable escapes the control characters of a name taken from a request.
func printable(s string) string {
	clean := true
	for i := 0; i < len(s) && clean; i++ {
		clean = s[i] >= 0x20 && s[i] != 0x7f
	}
	if clean {
		return s
	}
	var b strings.Builder
	for i := 0; i < len(s); i++ {
		if c := s[i]; c < 0x20 || c == 0x7f {
			fmt.Fprintf(&b, "\\x%02X", c)
		} else {
			b.WriteByte(c)
		}
	}
	return b.String()
}

type fileSeen struct {
	name  string
	size  int64
	md5   string
	large bool
}

// decideRequest returns the verdict ("allowed", "forbidden", "not handled"), the files
// seen, the index of the file that decided it (-1: none), the upload URL and the reason.
func (d *decider) decideRequest(data []byte) (string, []fileSeen, int, string, string) {
	req, err := http.ReadRequest(bufio.NewReader(bytes.NewReader(data)))
	if err != nil {
		return "forbidden", nil, -1, "", "unreadable request: " + err.Error()
	}
	url := req.Host + req.URL.Path
	mediaType, _, err := mime.ParseMediaType(req.Header.Get("Content-Type"))
	if err != nil || mediaType != "multipart/form-data" || (req.Method != http.MethodPost && req.Method != http.MethodPut) {
		return "not handled", nil, -1, url, "not a multipart upload"
	}
	host := req.Host
	if h, _, err := net.SplitHostPort(host); err == nil {
		host = h
	}
	white := d.whiteHost[strings.ToLower(host)]
	reader, err := req.MultipartReader()
	if err != nil {
		return "forbidden", nil, -1, url, "unreadable body: " + err.Error()
	}
	var files []fileSeen
	for {
		part, err := reader.NextPart()
		if err == io.EOF {
			break
		}
		if err != nil {
			return "forbidden", files, -1, url, "unreadable body: " + err.Error()
		}
		if part.FileName() == "" {
			continue // the next NextPart skips what is left of it
		}
		h := md5.New()
		var n int64
		if d.limit > 0 {
			n, err = io.CopyN(h, part, d.limit+1)
			if err == io.EOF {
				err = nil
			}
		} else {
			n, err = io.Copy(h, part)
		}
		if err != nil {
			return "forbidden", files, -1, url, "unreadable body: " + err.Error()
		}
		f := fileSeen{name: part.FileName(), size: n, large: d.limit > 0 && n > d.limit}
		if f.large {
			files = append(files, f)
			return "forbidden", files, len(files) - 1, url, "large file"
		}
		f.md5 = hex.EncodeToString(h.Sum(nil))
		files = append(files, f)
		if !white && d.digests[f.md5] {
			return "forbidden", files, len(files) - 1, url, "sensitive document"
		}
	}
	if len(files) == 0 {
		return "allowed", files, -1, url, "no file"
	}
	if white {
		return "allowed", files, 0, url, "white-listed host"
	}
	return "allowed", files, 0, url, "cleared"
}

func (d *decider) decideFile(path, label string) error {
	data, err := os.ReadFile(path)
	if err != nil {
		return err
	}
	verdict, files, decidedBy, url, reason := d.decideRequest(data)
	now := time.Now()
	names := make([]string, 0, len(files))
	d.logLines = d.logLines[:0]
	for _, f := range files {
		names = append(names, fmt.Sprintf("%s (%d B)", printable(f.name), f.size))
		d.logLines = append(d.logLines, now.UTC().Format("2006-01-02T15:04:05.000Z")...)
		d.logLines = append(d.logLines, fmt.Sprintf("\t%s\turl:%s file:%s size:%d md5:%s\n",
			printable(label), printable(url), printable(f.name), f.size, f.md5)...)
	}
	filesText := strings.Join(names, " + ")
	if filesText == "" {
		filesText = "-"
	}
	switch verdict {
	case "allowed":
		d.allowed++
	case "forbidden":
		d.forbidden++
	default:
		d.skipped++
	}
	if verdict != "not handled" {
		record := auditRecord{ReportTime: now.Unix(), UploadURL: url}
		if decidedBy >= 0 {
			record.FileName = files[decidedBy].name
		}
		if verdict == "allowed" {
			record.Result = 1
		}
		line, err := json.Marshal(record)
		if err != nil {
			return err
		}
		d.logLines = append(d.logLines, now.UTC().Format("2006-01-02T15:04:05.000Z")...)
		d.logLines = append(d.logLines, fmt.Sprintf("\t%s\t%s: %s\n", printable(label), verdict, printable(reason))...)
		if d.report != nil {
			if _, err := d.report.Write(append(line, '\n')); err != nil {
				return err
			}
		}
		if d.log != nil {
			if _, err := d.log.Write(d.logLines); err != nil {
				return err
			}
		}
	}
	_, err = fmt.Fprintf(d.out, "%-14s %-11s %-28s %s\n", printable(label), verdict, filesText, printable(reason))
	return err
}

func openAppend(path string) (*os.File, error) {
	if path == "" {
		return nil, nil
	}
	return os.OpenFile(path, os.O_WRONLY|os.O_CREATE|os.O_APPEND, 0o600)
}

func decideMain(args []string) int {
	flags := flag.NewFlagSet("decide", flag.ExitOnError)
	var sensitive, white fileList
	flags.Var(&sensitive, "sensitive", "a sensitive document (may be repeated)")
	flags.Var(&white, "white-host", "a white-listed host name (may be repeated)")
	maxMB := flags.Int64("max-mb", 0, "size limit in MiB: a larger file is forbidden (0: none)")
	reportPath := flags.String("report", "", "audit records, one JSON line per decided request (appended)")
	logPath := flags.String("log", "", "log lines (appended)")
	flags.Parse(args)
	if flags.NArg() == 0 {
		fmt.Fprintln(os.Stderr, "peer decide: name at least one folder")
		return 2
	}
	d := &decider{digests: map[string]bool{}, limit: *maxMB << 20, whiteHost: map[string]bool{},
		out: bufio.NewWriterSize(os.Stdout, 64<<10)}
	for _, name := range sensitive {
		data, err := os.ReadFile(name)
		if err != nil {
			fmt.Fprintln(os.Stderr, "peer decide:", err)
			return 1
		}
		sum := md5.Sum(data)
		d.digests[hex.EncodeToString(sum[:])] = true
	}
	for _, h := range white {
		d.whiteHost[strings.ToLower(h)] = true
	}
	var err error
	if d.report, err = openAppend(*reportPath); err != nil {
		fmt.Fprintln(os.Stderr, "peer decide:", err)
		return 1
	}
	if d.log, err = openAppend(*logPath); err != nil {
		fmt.Fprintln(os.Stderr, "peer decide:", err)
		return 1
	}
	status := 0
	fmt.Fprintf(d.out, "%-14s %-11s %-28s %s\n", "REQUEST", "VERDICT", "FILES", "REASON")
	for _, folder := range flags.Args() {
		entries, err := os.ReadDir(folder) // sorted by name
		if err != nil {
			fmt.Fprintln(os.Stderr, "peer decide:", err)
			status = 1
			continue
		}
		for _, e := range entries {
			if strings.HasPrefix(e.Name(), ".") {
				continue
			}
			path := filepath.Join(folder, e.Name())
			if st, err := os.Stat(path); err != nil || !st.Mode().IsRegular() {
				continue
			}
			if err := d.decideFile(path, e.Name()); err != nil {
				fmt.Fprintln(os.Stderr, "peer decide:", err)
				status = 1
			}
		}
	}
	if err := d.out.Flush(); err != nil {
		fmt.Fprintln(os.Stderr, "peer decide:", err)
		status = 1
	}
	fmt.Fprintf(os.Stderr, "peer decide: %d allowed, %d forbidden, %d not decided\n", d.allowed, d.forbidden, d.skipped)
	return status
}
