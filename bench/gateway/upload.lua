-- wrk: one upload, the same for every request. Through a proxy the target is in absolute
-- form and Host names the site. BENCH_URL, BENCH_HOST, BENCH_BODY (file), BENCH_TYPE.
local f = assert(io.open(os.getenv("BENCH_BODY"), "rb"))
local body = f:read("*a")
f:close()
wrk.method = "POST"
wrk.body = body
wrk.headers["Content-Type"] = os.getenv("BENCH_TYPE")
wrk.headers["Host"] = os.getenv("BENCH_HOST")
local target = os.getenv("BENCH_URL")

request = function()
  return wrk.format(nil, target)
end

done = function(summary, latency, requests)
  io.write(string.format("BENCH requests=%d non2xx=%d errors=%d\n", summary.requests,
    summary.errors.status, summary.errors.connect + summary.errors.read + summary.errors.write + summary.errors.timeout))
end
