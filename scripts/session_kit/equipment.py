"""What the session's equipment piece must leave in every game: each player's stick in its own hand
and in its puppet's, the contested stone in exactly one member's hands and the same one everywhere,
the first client's coconut eaten and gone from every world, and the child the host carries shown on
the host's puppet too. Each game's last "holds" line says what every member holds there."""

HOLDS = "holds "
# Carried in front, as the holds line marks it.
CARRIED_IN_FRONT = "f"


def _holdings(player):
    """member -> (the three hand slots' definitions or "-", carrying marks), and whether the first
    client's coconut is still in this world; None when the game never said."""
    last = None
    for piece in player["pieces"]:
        if piece["piece"] == "equipment" and piece["text"].startswith(HOLDS):
            last = piece["text"][len(HOLDS):]
    if last is None:
        return None, None
    members, coconut = {}, None
    for part in last.split():
        name, _, value = part.partition("=")
        if name.isdigit():
            slots, _, marks = value.partition("+")
            members[int(name)] = (slots.split(","), marks)
        elif name == "Coconut_2":
            coconut = value == "1"
    return members, coconut


def failures(figures):
    players = figures["per_player"]
    seats = [p["seat"] for p in players]
    host_seat = players[0]["seat"]
    first_client_seat = players[1]["seat"] if len(players) > 1 else None
    found = []
    stone_holders = set()
    for p in players:
        game = f"player {p['index']}'s game"
        members, coconut = _holdings(p)
        if members is None:
            found.append(f"{game}: never said what its members hold")
            continue
        for seat in seats:
            if seat is not None and members.get(seat, ([], ""))[0][:1] != ["ThinStick"]:
                found.append(f"{game}: member {seat} does not hold its stick")
        holders = [m for m, (slots, _) in members.items() if "Basalt" in slots]
        if len(holders) != 1:
            found.append(f"{game}: the stone is held by {len(holders)} members")
        stone_holders.update(holders)
        if coconut:
            found.append(f"{game}: the eaten coconut is still in the world")
        if first_client_seat is not None and members.get(first_client_seat, ([], ""))[0][2:3] != ["-"]:
            found.append(f"{game}: member {first_client_seat} still holds the eaten coconut")
        if CARRIED_IN_FRONT not in members.get(host_seat, ([], ""))[1]:
            found.append(f"{game}: member {host_seat} does not carry the child")
    if len(stone_holders) > 1:
        found.append(f"the games disagree on who holds the stone: {sorted(stone_holders)}")
    return found
