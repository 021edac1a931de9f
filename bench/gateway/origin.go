// The benchmark's origin server: reads each request's body whole and answers 200, so that
// the origin is never what limits the gateway's figures.
//
//	origin -listen 127.0.0.1:0 -port-file FILE
package main

import (
	"flag"
	"io"
	"net"
	"net/http"
	"os"
	"strconv"
)

func main() {
	listen := flag.String("listen", "127.0.0.1:0", "address")
	portFile := flag.String("port-file", "", "file that receives the port")
	flag.Parse()
	l, err := net.Listen("tcp", *listen)
	if err != nil {
		panic(err)
	}
	if *portFile != "" {
		port := strconv.Itoa(l.Addr().(*net.TCPAddr).Port)
		if err := os.WriteFile(*portFile+".tmp", []byte(port), 0o644); err != nil {
			panic(err)
		}
		if err := os.Rename(*portFile+".tmp", *portFile); err != nil {
			panic(err)
		}
	}
	http.Serve(l, http.HandlerFunc(func(w http.ResponseWriter, r *http.Request) {
		n, _ := io.Copy(io.Discard, r.Body)
		w.Header().Set("Content-Type", "text/plain")
		w.Write([]byte("stored " + strconv.FormatInt(n, 10) + " bytes\n"))
	}))
}
