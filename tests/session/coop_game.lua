-- A mod-style script for one stand-in game of a co-op session. It plays the part of the mod's Lua
-- scripts: it loads the save (a small clan world, the same in every game), names the world for the
-- seat lobby, loads the native module, starts it, then plays for a while, running the scenario's
-- pieces every few frames, and reports what it sees on standard output:
--
--   report <frame> <status first line> <local member> <x> <y> <z> <walking 0/1> <id>:<x>,<y>,<z> ...
--   piece <name> <text>          what a piece of the scenario did (free text after the name)
--   final <status text on one line>
--
-- Arguments: role ("host" or "client"), seconds to play (at most: every scenario's play ends sooner
-- once scenario-end.request appears in the run directory), walk speed (units per second), the
-- player's place in the session (1 for the host, 2 to 4 for the clients; default 1 or 2), which
-- picks the player's walking route, the number of players (default 2), and the scenario: "coop"
-- (the default) runs the pieces below; "laboratory" runs none, so the characters stand where the
-- save put them unless the laboratory's test commands (test-command.tsv, written by an outside
-- testing tool) move them.
-- TIRRAMUND_COOP_RUN must name the game's run directory (the launcher side sets it).

io.stdout:setvbuf("line")
local role, seconds, speed = arg[1], tonumber(arg[2] or "20"), tonumber(arg[3] or "150")
assert(role == "host" or role == "client", "role host or client required")
local place = tonumber(arg[4] or (role == "host" and "1" or "2"))
assert(place and place >= 1 and place <= 4, "place 1 to 4 required")
local players = tonumber(arg[5] or "2")
assert(players and players >= 2 and players <= 4, "2 to 4 players required")
local scenario = arg[6] or "coop"
assert(scenario == "coop" or scenario == "laboratory", "scenario coop or laboratory required")

local FPS = 60
-- Frames between two reports (and between two runs of the pieces).
local REPORT_FRAMES = 6
-- The save every game loads: the host's clan. Member 11 is the one the save plays; 12, 13 and 15
-- are the adults and the elder a joiner may take, one for each of up to three clients; the host's
-- scripts mark 16 as a bot.
local MEMBERS = {
  {id = 11, name = "Arna", age = "adult", x = 0, y = 0, z = 100},
  {id = 12, name = "Bodvar", age = "adult", x = 600, y = 0, z = 100},
  {id = 13, name = "Ceinwen", age = "elder", x = 0, y = 600, z = 100},
  {id = 14, name = "Dagny", age = "child", x = 600, y = 600, z = 100},
  {id = 15, name = "Eirik", age = "adult", x = -600, y = 0, z = 100},
  {id = 16, name = "Frode", age = "adult", x = -600, y = 600, z = 100},
  -- An outsider, not yet of the clan: the first client recruits it.
  {id = 17, name = "Gudrun", age = "adult", x = 900, y = 300, z = 100, available = false},
}
local OUTSIDER = 17
-- A wolf far from every route; the host's makes for the first client's character once everyone
-- arrived. Its fights end in a heavy wound.
local ANIMALS = {
  {path = "/Game/Maps/Valley.Valley:PersistentLevel.Wolf_Character_1", x = 4000, y = 4000, z = 100,
   health = 60, outcome = 2},
}
local BOT = 16
-- The save's meteor sites; the second has not fallen yet (state 0).
local METEORS = {
  {path = "/Game/Maps/Valley.Valley:PersistentLevel.Meteor_1", state = 1, level = 0},
  {path = "/Game/Maps/Valley.Valley:PersistentLevel.Meteor_2", state = 0, level = 0},
  {path = "/Game/Maps/Valley.Valley:Cave.Meteor_3", state = 2, derived = true, level = 1},
}
-- Each game's clock at load: a client's is off from the host's until the host's corrects it.
local START_CLOCK = role == "host" and 1000 or 1400 + 100 * place

local function export(name)
  local fn, err = package.loadlib(sim.module_path, "tirramund_" .. name)
  assert(fn, "loading " .. name .. ": " .. tostring(err))
  return fn
end

local start, status, stop = export("native_start"), export("native_status"), export("native_stop")
local run = assert(os.getenv("TIRRAMUND_COOP_RUN"), "TIRRAMUND_COOP_RUN required")

local world = sim.clan_world{members = MEMBERS, played = 11, clock = START_CLOCK, meteors = METEORS,
                             animals = ANIMALS}
local function write_file(name, text)
  local file = assert(io.open(run .. "/" .. name, "wb"))
  file:write(text)
  file:close()
end
write_file("world-base.txt", "stand-in-valley")
if role == "host" then write_file("bots.tsv", BOT .. "\n") end

-- The host plays the save's member; a client waits for the seat its bridge's lobby gives it.
local result = start(world.clan, world.game_player, role == "host" and 11 or 0)
assert(result == "OK queued", "native start: " .. tostring(result))

local function first_line(text) return (text:match("^[^\n]*")) end
local function field(text, key) return text:match("\n" .. key .. "=([^\n]*)") end

-- The scenario's pieces. Each runs every REPORT_FRAMES frames once the module plays the member
-- this player was given; ctx holds frame, pawn, member, status text, FPS, and say(text), which
-- prints a "piece" line. Gameplay pieces (holding, eating, a fight, a shared sleep, a recruitment)
-- join this list as they land.
local pieces = {}

-- Walking: legs of a few seconds walking and a few standing, around a square that starts in a
-- different direction and turns the other way for each place, so that with the save's members
-- (11, then 12, 13 and 15 for the clients in joining order) no two routes cross.
local WALK_SECONDS, STAND_SECONDS = 2.5, 2.5
local ROUTES = {
  {{1, 0}, {0, 1}, {-1, 0}, {0, -1}},
  {{1, 0}, {0, -1}, {-1, 0}, {0, 1}},
  {{0, 1}, {-1, 0}, {0, -1}, {1, 0}},
  {{-1, 0}, {0, -1}, {1, 0}, {0, 1}},
}
local route = ROUTES[place]
pieces[#pieces + 1] = {
  name = "walk",
  leg = 0,
  next_frame = nil,
  step = function(self, ctx)
    self.next_frame = self.next_frame or ctx.frame + FPS
    if ctx.frame < self.next_frame then return end
    self.leg = self.leg + 1
    local d = route[(self.leg - 1) % #route + 1]
    sim.walk(ctx.pawn, d[1], d[2], speed, WALK_SECONDS)
    self.next_frame = ctx.frame + math.floor((WALK_SECONDS + STAND_SECONDS) * FPS)
    if self.leg == 1 then ctx.say("started") end
  end,
}

-- The clock, every second: "<clock value> <sleeping 0/1>".
pieces[#pieces + 1] = {
  name = "clock",
  next_frame = 0,
  step = function(self, ctx)
    if ctx.frame < self.next_frame then return end
    self.next_frame = ctx.frame + FPS
    local clock, sleeping = sim.clock()
    ctx.say(string.format("%d %d", clock, sleeping and 1 or 0))
  end,
}

-- A shared sleep: once every other player shows as a puppet, the player lies down in a bed for
-- SLEEP_UNITS clock units; the game sleeps only when the host's bridge says everyone agrees.
local SLEEP_UNITS = 120
pieces[#pieces + 1] = {
  name = "sleep",
  seen_frame = nil,
  in_bed = false,
  sleeping = false,
  step = function(self, ctx)
    local clock, sleeping = sim.clock()
    if sleeping ~= self.sleeping then
      self.sleeping = sleeping
      ctx.say((sleeping and "asleep" or "awake") .. " clock=" .. clock)
    end
    if self.in_bed then return end
    if tonumber(field(ctx.status, "leases")) ~= players - 1 then return end
    self.seen_frame = self.seen_frame or ctx.frame
    if ctx.frame < self.seen_frame + FPS then return end
    self.in_bed = true
    sim.sleep_in_bed(SLEEP_UNITS)
    ctx.say("in_bed clock=" .. clock)
  end,
}

-- Meteor sites: every game says its sites' states when they change; the host's world lets the
-- second site fall a while after everyone arrived.
pieces[#pieces + 1] = {
  name = "meteors",
  last = nil,
  seen_frame = nil,
  changed = false,
  step = function(self, ctx)
    if role == "host" and not self.changed and tonumber(field(ctx.status, "leases")) == players - 1 then
      self.seen_frame = self.seen_frame or ctx.frame
      if ctx.frame >= self.seen_frame + FPS then
        sim.change_meteor(2, 1)
        self.changed = true
      end
    end
    local states = table.concat(sim.meteor_states(), ",")
    if states ~= self.last then
      self.last = states
      ctx.say("states " .. states)
    end
  end,
}

-- A fight: a while after everyone arrived, the host's wolf attacks the first client's character (a
-- puppet in the host's game); every game says how each clan member it knows came out of a fight
-- ("<member> health=<h> wounds=<w>") when that changes, so both sides' ends can be compared.
pieces[#pieces + 1] = {
  name = "fight",
  seen_frame = nil,
  attacked = false,
  last = {},
  step = function(self, ctx)
    if role == "host" and not self.attacked and tonumber(field(ctx.status, "leases")) == players - 1 then
      self.seen_frame = self.seen_frame or ctx.frame
      local target = tonumber(ctx.status:match("\nremote_(%d+)="))
      if target and ctx.frame >= self.seen_frame + 2 * FPS then
        sim.animal_attacks(1, target)
        self.attacked = true
        ctx.say("attack " .. target)
      end
    end
    for _, m in ipairs(MEMBERS) do
      local health, wounds = sim.combat_state(m.id)
      local text = string.format("%d health=%g wounds=%d", m.id, health, wounds)
      if (health ~= 100 or wounds ~= 0) and text ~= self.last[m.id] then
        self.last[m.id] = text
        ctx.say(text)
      end
    end
  end,
}

-- A recruitment: the first client recruits the outsider in its game a while after everyone
-- arrived; every game says when the outsider becomes a member there ("<member> joined").
pieces[#pieces + 1] = {
  name = "recruit",
  seen_frame = nil,
  recruited = false,
  joined = false,
  step = function(self, ctx)
    if place == 2 and not self.recruited and tonumber(field(ctx.status, "leases")) == players - 1 then
      self.seen_frame = self.seen_frame or ctx.frame
      if ctx.frame >= self.seen_frame + 3 * FPS then
        sim.recruit(OUTSIDER)
        self.recruited = true
        ctx.say("recruited " .. OUTSIDER)
      end
    end
    if not self.joined and sim.member_status(OUTSIDER) == 2 then
      self.joined = true
      ctx.say(OUTSIDER .. " joined")
    end
  end,
}

-- The host's bot: its state as the module reports it, when it changes.
if role == "host" then
  pieces[#pieces + 1] = {
    name = "bot",
    last = nil,
    step = function(self, ctx)
      local state = field(ctx.status, "bot_" .. BOT) or "-"
      if state ~= self.last then
        self.last = state
        ctx.say(BOT .. " " .. state)
      end
    end,
  }
end

-- What characters show and sound. Every half second: "bones local|puppet <member> <walking 0/1>
-- <values>" for the local body and each puppet (ten numbers a bone, as sim.shown_bones gives them). From the third
-- second two calls of the player's own character ("made <name>"), and once a sound the game itself
-- posts on each puppet ("own <member> <playing id>", muted when 0). Every two seconds, per puppet,
-- the sounds that played on it: "heard <member> <names, comma-separated>".
pieces[#pieces + 1] = {
  name = "presentation",
  first_frame = nil,
  next_bones = 0,
  next_heard = 0,
  calls = 0,
  own = {},
  step = function(self, ctx)
    self.first_frame = self.first_frame or ctx.frame
    local puppets = {}
    for m in ctx.status:gmatch("\nremote_bones_(%d+)=") do puppets[#puppets + 1] = tonumber(m) end
    local function bones_line(kind, member, actor, walking)
      local values = {}
      for i, v in ipairs(sim.shown_bones(actor)) do values[i] = string.format("%.5f", v) end
      return string.format("bones %s %d %d %s", kind, member, walking and 1 or 0, table.concat(values, ","))
    end
    if ctx.frame >= self.next_bones then
      self.next_bones = ctx.frame + FPS // 2
      ctx.say(bones_line("local", ctx.member, ctx.pawn, sim.walking(ctx.pawn)))
      for _, m in ipairs(puppets) do ctx.say(bones_line("puppet", m, sim.clan_member(m).actor, false)) end
    end
    local since = ctx.frame - self.first_frame
    if self.calls < 2 and since >= (3 + self.calls) * FPS then
      self.calls = self.calls + 1
      local name = string.format("Play_Call_%d_%d", ctx.member, self.calls)
      if sim.character_sound(ctx.pawn, name) ~= 0 then ctx.say("made " .. name) end
    end
    for _, m in ipairs(puppets) do
      if not self.own[m] and since >= 4 * FPS then
        self.own[m] = true
        ctx.say(string.format("own %d %d", m, sim.character_sound(sim.clan_member(m).actor, "Play_Own_" .. m)))
      end
    end
    if ctx.frame >= self.next_heard then
      self.next_heard = ctx.frame + 2 * FPS
      for _, m in ipairs(puppets) do
        ctx.say(string.format("heard %d %s", m, table.concat(sim.sounds_played(sim.clan_member(m).actor), ",")))
      end
    end
  end,
}

-- Equipment: every game's level holds the same items (so their keys agree). Once every other
-- player shows, each player picks up its own stick and coconut; the host and the first client both
-- grab the same stone, which the host's bridge gives to one of them; later the first client eats its
-- coconut and the host carries the child. Each game says what every member holds when it changes.
local ITEM_SLOTS = 3
local ITEMS = {{"Basalt", "Basalt_1", 300, 300}}
for p = 1, 4 do
  ITEMS[#ITEMS + 1] = {"ThinStick", "ThinStick_" .. p, 100 * p, -200}
  ITEMS[#ITEMS + 1] = {"Coconut", "Coconut_" .. p, 100 * p, -300}
end
local placed = {}
for _, item in ipairs(ITEMS) do placed[item[2]] = sim.place_item(item[1], item[2], item[3], item[4], 100) end
local CHILD = 14
pieces[#pieces + 1] = {
  name = "equipment",
  seen_frame = nil,
  done = {},
  last = nil,
  step = function(self, ctx)
    if not self.seen_frame and tonumber(field(ctx.status, "leases")) == players - 1 then self.seen_frame = ctx.frame end
    local function at(seconds, what, action)
      if self.seen_frame and not self.done[what] and ctx.frame >= self.seen_frame + math.floor(seconds * FPS) then
        self.done[what] = true
        action()
        ctx.say(what)
      end
    end
    at(1, "picked_up ThinStick_" .. place .. " Coconut_" .. place, function()
      sim.pick_up(ctx.member, placed["ThinStick_" .. place], 0)
      sim.pick_up(ctx.member, placed["Coconut_" .. place], 2)
    end)
    if place <= 2 then
      at(2, "grabbed Basalt_1", function()
        if sim.item_alive(placed["Basalt_1"]) then sim.pick_up(ctx.member, placed["Basalt_1"], 1) end
      end)
    end
    if place == 2 then at(5, "ate Coconut_2", function() sim.eat(ctx.member, 2) end) end
    if role == "host" then at(5, "carried " .. CHILD, function() sim.carry(ctx.member, CHILD) end) end
    local parts = {}
    for _, m in ipairs(MEMBERS) do
      if sim.clan_member(m.id).actor ~= 0 then
        local held = {}
        for slot = 0, ITEM_SLOTS - 1 do
          local item, definition = sim.holds(m.id, slot)
          held[#held + 1] = item ~= 0 and definition or "-"
        end
        local front_item = sim.holds(m.id, 4)
        local children = (sim.holds(m.id, 3) ~= 0 and "b" or "") .. (front_item ~= 0 and "f" or "")
        parts[#parts + 1] = m.id .. "=" .. table.concat(held, ",") .. (children ~= "" and ("+" .. children) or "")
      end
    end
    parts[#parts + 1] = "Coconut_2=" .. (sim.item_alive(placed["Coconut_2"]) and "1" or "0")
    local text = "holds " .. table.concat(parts, " ")
    if text ~= self.last then
      self.last = text
      ctx.say(text)
    end
  end,
}

if scenario == "laboratory" then pieces = {} end
local function end_requested()
  local file = io.open(run .. "/scenario-end.request", "rb")
  if file then file:close() end
  return file ~= nil
end

local total_frames = math.floor(seconds * FPS)
local frame = 0
while frame < total_frames and not end_requested() do
  -- REPORT_FRAMES paced frames take one frame time less; the pause makes up for it.
  sim.tick(REPORT_FRAMES, FPS)
  sim.sleep_ms(math.floor(1000 / FPS))
  frame = frame + REPORT_FRAMES
  local text = status()
  local phase = first_line(text)
  local pawn = sim.clan_pawn()
  local member = sim.clan_current_member()
  if phase == "active" and tonumber(field(text, "local_member")) == member then
    local ctx = {frame = frame, pawn = pawn, member = member, status = text, fps = FPS}
    for _, piece in ipairs(pieces) do
      ctx.say = function(said) print("piece " .. piece.name .. " " .. said) end
      piece:step(ctx)
    end
  end
  local x, y, z = sim.actor_location(pawn)
  local parts = {string.format("report %d %s %d %.3f %.3f %.3f %d", frame, phase, member, x, y, z,
                               sim.walking(pawn) and 1 or 0)}
  for _, m in ipairs(MEMBERS) do
    local actor = sim.clan_member(m.id).actor
    if actor ~= 0 then
      local mx, my, mz = sim.actor_location(actor)
      parts[#parts + 1] = string.format("%d:%.3f,%.3f,%.3f", m.id, mx, my, mz)
    end
  end
  print(table.concat(parts, " "))
end

stop()
sim.tick(2, FPS)
print("final " .. (status():gsub("\n", " ")))
