// The peer of the `webupload-host` benchmarks: plain Go programs doing the command's job
// with the standard library only.
//
// The server (bench/cli/serve-vs-peer.py) does what `serve` does for an upload: each POST
// is parsed as a multipart form (net/http and mime/multipart, as a Go upload handler
// usually does it), the MD5 of every file is computed, and the answer is 403 when a file's
// digest is one of the sensitive documents named on the command line, else 200.
//
//	peer -listen 127.0.0.1:PORT [-port-file FILE] [-sensitive FILE]...
//
// `peer decide FOLDER...` does what `decide` does over a folder of captured requests
// (bench/cli/decide-10k.sh; see decide.go).
//
// Built by bench/peer/build.sh into <build>/peer/peer.
package main

import (
	"crypto/md5"
	"encoding/hex"
	"flag"
	"fmt"
	"io"
	"log"
	"net"
	"net/http"
	"os"
	"strings"
)

type fileList []string

func (f *fileList) String() string     { return strings.Join(*f, ",") }
func (f *fileList) Set(v string) error { *f = append(*f, v); return nil }

// The limit ParseMultipartForm keeps in memory, as http.Request.FormFile uses it.
const maxMemory = 32 << 20

func main() {
	if len(os.Args) > 1 && os.Args[1] == "decide" {
		os.Exit(decideMain(os.Args[2:]))
	}
	listen := flag.String("listen", "127.0.0.1:0", "address to listen on")
	portFile := flag.String("port-file", "", "file that receives the bound port")
	var sensitive fileList
	flag.Var(&sensitive, "sensitive", "a sensitive document (may be repeated)")
	flag.Parse()

	digests := map[string]bool{}
	for _, name := range sensitive {
		data, err := os.ReadFile(name)
		if err != nil {
			log.Fatal(err)
		}
		sum := md5.Sum(data)
		digests[hex.EncodeToString(sum[:])] = true
	}

	http.HandleFunc("/", func(w http.ResponseWriter, r *http.Request) {
		if r.Method != http.MethodPost && r.Method != http.MethodPut {
			fmt.Fprintln(w, "Not an upload")
			return
		}
		if err := r.ParseMultipartForm(maxMemory); err != nil {
			http.Error(w, err.Error(), http.StatusBadRequest)
			return
		}
		defer r.MultipartForm.RemoveAll()
		forbidden := false
		names := []string{}
		for _, headers := range r.MultipartForm.File {
			for _, header := range headers {
				f, err := header.Open()
				if err != nil {
					http.Error(w, err.Error(), http.StatusInternalServerError)
					return
				}
				h := md5.New()
				_, err = io.Copy(h, f)
				f.Close()
				if err != nil {
					http.Error(w, err.Error(), http.StatusInternalServerError)
					return
				}
				if digests[hex.EncodeToString(h.Sum(nil))] {
					forbidden = true
				}
				names = append(names, header.Filename)
			}
		}
		if forbidden {
			http.Error(w, "Upload forbidden: "+strings.Join(names, ", "), http.StatusForbidden)
			return
		}
		fmt.Fprintln(w, "Upload allowed: "+strings.Join(names, ", "))
	})

	listener, err := net.Listen("tcp", *listen)
	if err != nil {
		log.Fatal(err)
	}
	if *portFile != "" {
		port := listener.Addr().(*net.TCPAddr).Port
		if err := os.WriteFile(*portFile, []byte(fmt.Sprintf("%d\n", port)), 0o644); err != nil {
			log.Fatal(err)
		}
	}
	log.Fatal(http.Serve(listener, nil))
}
