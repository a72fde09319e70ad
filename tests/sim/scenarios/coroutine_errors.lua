-- tirramund-sim: --no-host
-- An error raised inside a coroutine reaches the scenario instead of vanishing in resume's results.
local co = coroutine.create(function(value)
  local again = coroutine.yield(value + 1)
  sim.expect(again, "right", "second resume")
end)
local ok, first = coroutine.resume(co, 1)
sim.expect(ok, true, "first resume")
sim.expect(first, 2, "yielded value")
local raised, message = pcall(coroutine.resume, co, "wrong")
sim.expect(raised, false, "failing coroutine raises")
assert(string.find(message, 'second resume: expected "right", got "wrong"', 1, true), message)
assert(string.find(message, "coroutine_errors.lua:5", 1, true), message)
