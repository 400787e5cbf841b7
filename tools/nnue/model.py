"""The float network the trainer fits, its weight clipping and its
quantisation into the integer network of netfile.

Float model: W1 (768 x H), b1 (H), w2 (2H), b2. acc_p = b1 + sum of the rows
of W1 of perspective p's features; a = clamp(acc, 0, 1) (squared for
activation 1); out = a_us . w2[:H] + a_them . w2[H:] + b2; out * SCALE is the
score in centipawns for the side to move. Quantised: round(W1*QA),
round(b1*QA), round(w2*QB), round(b2*QA*QB)."""

import numpy as np
import torch

import netfile
from records import INPUTS, MAX_MEN

# |W1| and |b1| stay within 1.98: 33 terms of round(1.98*255) = 505 sum to
# 16665, inside int16 whatever the position.
W1_LIMIT = 1.98


def w2_limit(hidden, activation):
    """Largest |w2| in float units such that the output sum cannot leave
    int32 for any accumulator values: 2H terms of QA*w (activation 0) or
    QA*QA*w (activation 1)."""
    peak = netfile.QA if activation == 0 else netfile.QA * netfile.QA
    quantised = min(127, (2 ** 31 - 1 - 2 ** 24) // (2 * hidden * peak))
    return quantised / netfile.QB


def on_grid(x, steps):
    """x rounded to multiples of 1/steps in the forward pass, with the
    gradient passed straight through to the float weight underneath."""
    return x + (torch.round(x * steps) / steps - x).detach()


class Network(torch.nn.Module):
    """With `quantised` (the default) the forward pass uses the weights
    rounded to the grid of the network file, so that training fits the
    network the engine will run (the float weights keep the small steps the
    rounding would lose); without it, the plain float network."""

    def __init__(self, hidden, activation, quantised=True):
        super().__init__()
        self.hidden = hidden
        self.activation = activation
        self.quantised = quantised
        self.ft = torch.nn.EmbeddingBag(INPUTS, hidden, mode="sum")
        self.ft_bias = torch.nn.Parameter(torch.zeros(hidden))
        self.out = torch.nn.Linear(2 * hidden, 1)
        with torch.no_grad():
            bound = 1.0 / np.sqrt(MAX_MEN)
            self.ft.weight.uniform_(-bound * 0.5, bound * 0.5)
            self.ft_bias.uniform_(0.0, 0.5)
            self.out.weight.uniform_(-1.0 / np.sqrt(2 * hidden), 1.0 / np.sqrt(2 * hidden))
            self.out.bias.zero_()

    def forward(self, us_idx, them_idx, offsets):
        """Output in units of SCALE centipawns, side to move's view, from the
        flat features of the side to move's perspective and of the other one
        (records.decode_stm_features); offsets has one entry per position."""
        n = offsets.shape[0]
        w1, b1, w2, b2 = self.ft.weight, self.ft_bias, self.out.weight, self.out.bias
        if self.quantised:
            qa, qb = netfile.QA, netfile.QB
            w1, b1, w2, b2 = on_grid(w1, qa), on_grid(b1, qa), on_grid(w2, qb), on_grid(b2, qa * qb)
        acc = torch.nn.functional.embedding_bag(
            torch.cat([us_idx, them_idx]), w1, torch.cat([offsets, offsets + us_idx.shape[0]]),
            mode="sum")
        acc = acc + b1
        a = torch.clamp(torch.cat([acc[:n], acc[n:]], dim=1), 0.0, 1.0)
        if self.activation == 1:
            a = a * a
        return torch.nn.functional.linear(a, w2, b2).squeeze(1)

    def clip(self):
        """Keeps the weights inside the ranges the quantised net needs."""
        with torch.no_grad():
            self.ft.weight.clamp_(-W1_LIMIT, W1_LIMIT)
            self.ft_bias.clamp_(-W1_LIMIT, W1_LIMIT)
            limit = w2_limit(self.hidden, self.activation)
            self.out.weight.clamp_(-limit, limit)
            # The bias keeps to the 2^24 the w2 limit leaves free in int32.
            bias_limit = 2 ** 24 / (netfile.QA * netfile.QB)
            self.out.bias.clamp_(-bias_limit, bias_limit)


def quantise(model):
    """The integer network of a float model."""
    qa, qb = netfile.QA, netfile.QB
    w1 = model.ft.weight.detach().cpu().numpy().astype(np.float64)
    b1 = model.ft_bias.detach().cpu().numpy().astype(np.float64)
    w2 = model.out.weight.detach().cpu().numpy().reshape(-1).astype(np.float64)
    b2 = float(model.out.bias.detach().cpu().numpy()[0])
    return netfile.Net(np.round(w1 * qa), np.round(b1 * qa), np.round(w2 * qb),
                       int(round(b2 * qa * qb)), model.activation)


def model_from_checkpoint(path):
    state = torch.load(path, map_location="cpu")
    args = state["args"]
    model = Network(args["hidden"], args["activation"], not args.get("float", False))
    model.load_state_dict(state["model"])
    return model, state
