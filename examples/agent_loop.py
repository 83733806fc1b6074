"""An agent loop with quorvil_agent: a toolbox of two functions, an agent that
calls them (scripted here: its replies are fixed, as a model's might be), and
the application answering each reply until the agent stops calling.

The agent's first reply wraps its calls in a code fence and gets an argument
wrong; the toolbox answers with the problem, and the agent corrects itself.
Run it with the built module on the path:

    PYTHONPATH=build/src/lib python3.14 examples/agent_loop.py
"""

from dataclasses import dataclass

import quorvil_agent


@dataclass
class Forecast:
    city: str
    high_c: float
    conditions: str


@dataclass
class Flight:
    number: str
    departs: str
    seats_left: int


FORECASTS = {"Oslo": [(4.5, "light rain"), (6.0, "cloudy"), (7.5, "sunny")]}
FLIGHTS = [Flight("SK4035", "07:10", 12), Flight("DY604", "09:45", 0), Flight("SK4041", "13:20", 31)]


def get_forecast(city: str, days_ahead: int = 0) -> Forecast:
    """The forecast for a city, today or up to two days ahead."""
    if city not in FORECASTS:
        raise LookupError(f"no forecast for {city}")
    high_c, conditions = FORECASTS[city][days_ahead]
    return Forecast(city, high_c, conditions)


def find_flights(destination: str, min_seats: int = 1) -> list[Flight]:
    """Today's flights to a destination with at least min_seats seats left."""
    return [f for f in FLIGHTS if f.seats_left >= min_seats] if destination == "Oslo" else []


SCRIPT = [
    """I'll check the weather and the flights.

```quorvil
[CALL]
[get_forecast]
city: Oslo
days_ahead: tomorrow

[CALL]
[find_flights]
destination: Oslo
min_seats: 2
```
""",
    """Sorry, days_ahead takes a number.

[CALL]
[get_forecast]
city: Oslo
days_ahead: 1
""",
    "Tomorrow is cloudy in Oslo, 6.0 degrees; SK4035 at 07:10 and SK4041 at 13:20 have seats.",
]


def main():
    box = quorvil_agent.Toolbox([get_forecast, find_flights], errors="result")
    replies = iter(SCRIPT)
    text = box.definitions
    print("== to the agent\n" + text)
    while True:
        reply = next(replies)  # the model's reply to `text`
        print("== from the agent\n" + reply)
        text = box.run(reply)
        if not text:  # no call: the agent has answered
            break
        print("== to the agent\n" + text)


if __name__ == "__main__":
    main()
